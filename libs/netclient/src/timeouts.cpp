/*
 * Bounds a whole transfer as the grace plus the payload at 128 KiB/s; for example, 1 MiB adds 8000
 * ms before scaling.
 */
#include "timeouts.h"

namespace vistrek::netclient {

milliseconds transferBound(std::uint64_t payloadBytes) {
    const auto atFloor = milliseconds(payloadBytes * 1000 / kFloorBytesPerSecond);
    return transferGrace() + scaled(atFloor);
}

}  // namespace vistrek::netclient
