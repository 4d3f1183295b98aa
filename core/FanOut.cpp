/*
 * Runs indexed jobs on a few short-lived threads that pull indexes from one shared atomic counter,
 * the calling thread joining in; AddressOf copies a record's address out for those jobs.
 */
#include "FanOut.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "BlockingCall.h"

namespace vistrek {

void RunFannedOut(std::size_t count, std::size_t width,
                  const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    const auto takeTurns = [&] {
        // Each next++ hands out a distinct index: with count 40 and width 16, 15 helpers plus the
        // caller share the 40, each taking the next free one as it finishes.
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < width && i < count; ++i) {
        try {
            helpers.emplace_back(takeTurns);
        } catch (const std::system_error&) {
            break;
        }
    }
    takeTurns();
    for (std::thread& helper : helpers)
        helper.join();
}

DeviceAddress AddressOf(const DeviceRecord& record)
{
    return {std::string(record.serverName, strnlen(record.serverName, sizeof record.serverName)),
            std::string(record.ip, strnlen(record.ip, sizeof record.ip)), record.dataPort};
}

void AskDevicesAtOnce(std::size_t count, const std::function<void(std::size_t)>& work)
{
    RunBlockingCall([&] {
        RunFannedOut(count, kDeviceCallsAtOnce, work);
        return 1;
    });
}

}  // namespace vistrek
