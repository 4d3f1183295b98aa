// The PC's IPv4 interfaces a broadcast can leave from.
#pragma once

#include <string>
#include <vector>

#include "vistrek/wire/bytes.h"

namespace vistrek::discovery {

struct LocalInterface {
    std::string name;
    wire::Ipv4 address{};
    wire::Ipv4 directedBroadcast{};
};

// Every IPv4 interface that is up, loopback excepted.
std::vector<LocalInterface> upIpv4Interfaces();

}  // namespace vistrek::discovery
