// Every time-out of the client library, in one place.
//
// Time-outs measure the absence of progress, not a fixed time per step: a
// transfer that shares its link with many others moves slowly but moves, and
// must not fail for that. Only two waits are bounded as a whole: the
// device's last answer of an upgrade, which comes after it has written its
// flash, and a whole transfer, so a device that creeps can hold nothing for
// ever.
//
// VISTREK_TIMEOUT_SCALE (vistrek/wire/timeout_scale.h) shortens every one of
// them, so tests that wait for a time-out do not wait for real devices'
// figures.
#pragma once

#include <chrono>
#include <cstdint>

#include "vistrek/wire/timeout_scale.h"

namespace vistrek::netclient {

using std::chrono::milliseconds;
using wire::scaled;

// A connection that is not made by then fails.
inline milliseconds connectTimeout() { return scaled(milliseconds(3000)); }
// A read or write that moves no byte for this long fails. While the client
// waits for an answer, the device taking in what was sent counts as progress.
inline milliseconds idleTimeout() { return scaled(milliseconds(5000)); }
// The answer to UPGRADE_END: real devices write their flash for 30 to 120 s
// before they give it.
inline milliseconds flashTimeout() { return scaled(milliseconds(240000)); }
// A whole transfer (UPGRADE_BEGIN to the last UPGRADE_DATA answered) may take
// this grace plus its payload at the floor rate; slower than that, it ends.
inline milliseconds transferGrace() { return scaled(milliseconds(20000)); }
constexpr std::uint64_t kFloorBytesPerSecond = 128 * 1024;
milliseconds transferBound(std::uint64_t payloadBytes);

}  // namespace vistrek::netclient
