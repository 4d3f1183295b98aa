#include "timeouts.h"

namespace vistrek::netclient {

milliseconds scaled(milliseconds timeout) { return wire::scaled(timeout); }

milliseconds transferBound(std::uint64_t payloadBytes) {
    const auto atFloor = milliseconds(payloadBytes * 1000 / kFloorBytesPerSecond);
    return transferGrace() + scaled(atFloor);
}

}  // namespace vistrek::netclient
