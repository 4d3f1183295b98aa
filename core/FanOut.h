// A bounded fan-out for blocking library calls to many devices: a handful of
// threads share the work, so a batch costs about its slowest devices rather
// than the sum of them, without a thread per device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "device_records.h"

namespace vistrek {

// Devices asked at once by the commands that walk many: enough that a batch
// costs about its slowest devices, few enough not to crowd the link or the
// process's descriptors.
constexpr std::size_t kDeviceCallsAtOnce = 16;

// Runs work(0) .. work(count - 1), at most `width` at a time, and returns once
// every one has run. It blocks: call it off the window's thread. Where no
// further thread can be started, the calling thread does the rest.
void RunFannedOut(std::size_t count, std::size_t width,
                  const std::function<void(std::size_t)>& work);

// Where a command reaches a device, copied from its row on the window's
// thread, so the calls never read the table.
struct DeviceAddress {
    std::string name;
    std::string ip;
    uint16_t port = 0;
};
DeviceAddress AddressOf(const DeviceRecord& record);

// RunFannedOut over `count` devices, kDeviceCallsAtOnce at a time, off the
// window's thread; the window stays painted and takes no input meanwhile.
void AskDevicesAtOnce(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace vistrek
