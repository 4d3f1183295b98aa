/*
 * Lists the machine's IPv4 interfaces that are up and not loopback, giving each one's name, its
 * address, and a directed broadcast address derived from its netmask. The list comes from
 * getifaddrs and is freed before returning. If getifaddrs fails, the result is empty.
 */
#include "local_interfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace vistrek::discovery {
namespace {

// A null or non-IPv4 sockaddr yields 0.0.0.0. A missing netmask therefore gives a broadcast of
// 255.255.255.255.
wire::Ipv4 toIpv4(const sockaddr* address) {
    wire::Ipv4 out{};
    if (address != nullptr && address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        std::memcpy(out.data(), &in->sin_addr.s_addr, 4);  // already first octet first
    }
    return out;
}

}  // namespace

std::vector<LocalInterface> upIpv4Interfaces() {
    std::vector<LocalInterface> interfaces;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        LocalInterface interface;
        interface.name = entry->ifa_name;
        interface.address = toIpv4(entry->ifa_addr);
        const wire::Ipv4 mask = toIpv4(entry->ifa_netmask);
        // Computed rather than read: ifa_broadaddr is absent on some links.
        for (int i = 0; i < 4; ++i)
            interface.directedBroadcast[i] =
                static_cast<std::uint8_t>(interface.address[i] | ~mask[i]);
        interfaces.push_back(interface);
    }
    freeifaddrs(list);
    return interfaces;
}

}  // namespace vistrek::discovery
