#include "DeviceSearch.h"

#include <QMetaObject>
#include <atomic>

#include "BlockingCall.h"
#include "DeviceLibraries.h"
#include "Prompts.h"

namespace vistrek {
namespace {

constexpr int kCurrentSearchWaitMs = 2000;
constexpr int kOlderSearchWaitMs = 1000;

// The library's callback carries no context, so the running search is found
// here.
std::atomic<DeviceSearch*> runningSearch{nullptr};

int OnDeviceFound(int deviceType, const char* serverName, const char* ip, const uint8_t* mac,
                  int webPort, int dataPort, const char* netmask, const char* gateway,
                  const char* multicastIp, const char* dns, int multicastPort, int channelCount)
{
    // An answer without an address or MAC could not be told apart or reached.
    if (DeviceSearch* search = runningSearch.load(); search && ip && mac)
        search->Post(CopyDeviceAnswer(deviceType, serverName, ip, mac, webPort, dataPort, netmask,
                                      gateway, multicastIp, dns, multicastPort, channelCount));
    return 1;
}

}  // namespace

DeviceSearch::DeviceSearch(DiscoveryApi& discovery, Prompts& prompts, DeviceTableModel& table,
                           QWidget& owner)
    : discovery_(discovery), prompts_(prompts), table_(table), owner_(owner)
{
}

void DeviceSearch::Run()
{
    runningSearch.store(this);
    struct Call {
        int (DiscoveryApi::*search)(int, VISTREK_DeviceFound, int);
        int waitMs;
        const char* failure;
    };
    static constexpr Call kCalls[] = {
        {&DiscoveryApi::Searchcam, kCurrentSearchWaitMs, "VISTREK_Searchcam failed!"},
        {&DiscoveryApi::SearchcamOld, kOlderSearchWaitMs, "VISTREK_Searchcam_old failed!"},
    };
    for (const Call& call : kCalls) {
        const int ok = RunBlockingCall(
            [&] { return (discovery_.*call.search)(call.waitMs, &OnDeviceFound, 0); });
        if (!ok)
            prompts_.ShowMessage(&owner_, QString::fromLatin1(call.failure), Prompts::Buttons::Ok,
                                 Prompts::Icon::Warning);
    }
    runningSearch.store(nullptr);
}

void DeviceSearch::Post(DeviceAnswer answer)
{
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(answer));
    if (handOverQueued_)
        return;
    handOverQueued_ = true;
    // By name: the call is then queued by Qt alone, with no slot object of
    // ours crossing threads behind the sanitizer's back.
    QMetaObject::invokeMethod(this, "AddPendingRows", Qt::QueuedConnection);
}

void DeviceSearch::AddPendingRows()
{
    std::vector<DeviceAnswer> answers;
    {
        std::lock_guard lock(mutex_);
        answers.swap(pending_);
        handOverQueued_ = false;
    }
    for (const DeviceAnswer& answer : answers)
        AddDeviceRow(table_, answer);
}

}  // namespace vistrek
