// What every device shares and several commands rely on, written once.
#pragma once

#include <cstdint>

#include "device_records.h"

namespace vistrek {

// The factory account: user name and password alike. The login prompt
// offers it, and the factory reset and clock commands log in with it.
inline constexpr char kDefaultAccount[] = "246135";

// Servers (cameras and video servers) report device type 1; any other type
// is a decoder, which most commands that log in refuse.
inline constexpr int32_t kServerDeviceType = 1;

inline bool IsServer(int32_t deviceType)
{
    return deviceType == kServerDeviceType;
}
inline bool IsServer(const DeviceRecord& record)
{
    return IsServer(record.deviceType);
}

}  // namespace vistrek
