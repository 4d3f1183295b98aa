/*
 * Gathers device answers from two discovery searches into one inventory. The library's callback
 * takes no context, so SearchInventory points the file-wide collector at a local vector, under a
 * mutex, for the length of both searches. Collect appends to that vector, and the pointer is
 * cleared before the vector goes out of scope. The first failing search names the failure, and the
 * answers are then reduced to unique devices.
 */
#include "Inventory.h"

#include <mutex>

#include "DeviceLibraries.h"

namespace vistrek {
namespace {

// The library's callback carries no context.
std::mutex collectorMutex;
std::vector<DeviceAnswer>* collector = nullptr;

int Collect(int deviceType, const char* serverName, const char* ip, const uint8_t* mac, int webPort,
            int dataPort, const char* netmask, const char* gateway, const char* multicastIp,
            const char* dns, int multicastPort, int channelCount)
{
    // Answers without an address or MAC are dropped. Collect returns 1 on every path.
    if (!ip || !mac)
        return 1;
    std::lock_guard lock(collectorMutex);
    // An answer that arrives after the pointer is cleared is ignored instead of being written to a
    // vector that no longer exists.
    if (!collector)
        return 1;
    collector->push_back(CopyDeviceAnswer(deviceType, serverName, ip, mac, webPort, dataPort,
                                          netmask, gateway, multicastIp, dns, multicastPort,
                                          channelCount));
    return 1;
}

}  // namespace

Inventory SearchInventory(DiscoveryApi& discovery, int currentWaitMs, int olderWaitMs)
{
    Inventory inventory;
    std::vector<DeviceAnswer> answers;
    {
        std::lock_guard lock(collectorMutex);
        collector = &answers;
    }
    if (!discovery.Searchcam(currentWaitMs, &Collect, 0))
        inventory.failure = QStringLiteral("VISTREK_Searchcam failed!");
    // The older search runs even when the current one failed, and its failure is recorded only if
    // none was recorded before.
    if (!discovery.SearchcamOld(olderWaitMs, &Collect, 0) && inventory.failure.isEmpty())
        inventory.failure = QStringLiteral("VISTREK_Searchcam_old failed!");
    {
        std::lock_guard lock(collectorMutex);
        collector = nullptr;
    }
    // The same MAC at the same IP in both dialects is one device.
    inventory.devices = UniqueDevices(answers);
    return inventory;
}

}  // namespace vistrek
