#include "DeviceSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <atomic>
#include <iterator>
#include <utility>

#include "BlockingCall.h"
#include "DeviceLibraries.h"
#include "Prompts.h"

namespace vistrek {
namespace {

constexpr int kCurrentSearchWaitMs = 2000;
constexpr int kOlderSearchWaitMs = 1000;
// The longest the window's thread adds rows before it handles its other
// events again.
constexpr qint64 kRowSliceMs = 40;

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
    // Rows still waiting for their slice go in before the search ends, the
    // window painting in between and taking no input, as during the calls.
    while (RowsPending())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
    // A slice at a time: each row costs more as the table grows, and tens of
    // thousands waiting at once would hold the window's thread for long.
    // What is left goes back in front, and the hand-over is queued again
    // behind whatever else the window has to do.
    QElapsedTimer slice;
    slice.start();
    auto next = answers.begin();
    for (; next != answers.end() && !slice.hasExpired(kRowSliceMs); ++next)
        AddDeviceRow(table_, *next);
    if (next == answers.end())
        return;
    std::lock_guard lock(mutex_);
    pending_.insert(pending_.begin(), std::make_move_iterator(next),
                    std::make_move_iterator(answers.end()));
    if (!std::exchange(handOverQueued_, true))
        QMetaObject::invokeMethod(this, "AddPendingRows", Qt::QueuedConnection);
}

bool DeviceSearch::RowsPending()
{
    std::lock_guard lock(mutex_);
    return !pending_.empty();
}

}  // namespace vistrek
