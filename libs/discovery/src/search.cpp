#include <set>

#include "discovery_calls.h"
#include "udp_exchange.h"
#include "vistrek/wire/login_proof.h"

namespace vistrek::discovery {
namespace {

using namespace std::chrono;

// A device is reported once per call per (MAC, IP).
using DeviceKey = std::array<std::uint8_t, 10>;

DeviceKey keyOf(const wire::Mac& mac, const wire::Ipv4& ip) {
    DeviceKey key{};
    std::copy(mac.begin(), mac.end(), key.begin());
    std::copy(ip.begin(), ip.end(), key.begin() + 6);
    return key;
}

// What both dialects report; the older one has no multicast address, DNS or
// multicast port, which stay "0.0.0.0" and 0.
template <typename Description>
FoundDevice foundFrom(const Description& d) {
    FoundDevice found;
    found.deviceType = d.deviceType;
    found.serverName = d.serverName;
    found.ip = wire::formatIpv4(d.ip);
    found.netmask = wire::formatIpv4(d.netmask);
    found.gateway = wire::formatIpv4(d.gateway);
    found.multicastIp = "0.0.0.0";
    found.dns = "0.0.0.0";
    found.mac = d.mac;
    found.webPort = d.webPort;
    found.dataPort = d.dataPort;
    found.channelCount = d.channelCount;
    return found;
}

FoundDevice fromCurrent(const wire::DeviceDescription& d) {
    FoundDevice found = foundFrom(d);
    found.multicastIp = wire::formatIpv4(d.multicastIp);
    found.dns = wire::formatIpv4(d.dns);
    found.multicastPort = d.multicastPort;
    return found;
}

// The request's transaction tells this call's answers from a late answer to
// an earlier search.
std::optional<std::pair<FoundDevice, DeviceKey>> parseCurrent(wire::ByteView datagram,
                                                             std::uint32_t transaction) {
    auto header = wire::decodeDiscoveryDatagram(datagram);
    if (!header || header->type != wire::DiscoveryType::SearchReply ||
        header->transaction != transaction)
        return std::nullopt;
    auto device = wire::decodeDeviceDescription(header->payload);
    if (!device) return std::nullopt;
    return std::pair{fromCurrent(*device), keyOf(device->mac, device->ip)};
}

std::optional<std::pair<FoundDevice, DeviceKey>> parseOlder(wire::ByteView datagram) {
    auto device = wire::decodeOldSearchReply(datagram);
    if (!device) return std::nullopt;
    return std::pair{foundFrom(*device), keyOf(device->mac, device->ip)};
}

}  // namespace

bool search(Dialect dialect, int waitMs, const FoundHandler& onFound) {
    const auto start = steady_clock::now();
    UdpExchange exchange;
    exchange.openBroadcastSockets();
    if (exchange.empty()) return false;

    const std::uint32_t transaction = wire::randomU32();
    const wire::Bytes request =
        dialect == Dialect::Current ? wire::encodeSearch(transaction) : wire::encodeOldSearch();
    const std::uint16_t port =
        dialect == Dialect::Current ? wire::kDiscoveryPort : wire::kOldDiscoveryPort;

    std::set<DeviceKey> seen;
    const DatagramHandler handler = [&](wire::ByteView datagram, const wire::Ipv4&) {
        auto parsed = dialect == Dialect::Current ? parseCurrent(datagram, transaction)
                                                  : parseOlder(datagram);
        if (parsed && seen.insert(parsed->second).second) onFound(parsed->first);
        return false;  // a search always runs its full wait
    };

    const milliseconds wait(std::max(waitMs, 0));
    // Sent at the start and every tenth of the wait until its half: on a
    // lossy LAN (30 % of datagrams lost) a device is then missed about once
    // in a thousand searches instead of once in forty, and the second half
    // of the wait still leaves late answers time to arrive.
    constexpr int kSends = 6;
    for (int i = 0; i < kSends; ++i) {
        exchange.send(request, port);
        const auto until = i + 1 < kSends ? start + wait * (i + 1) / 10 : start + wait;
        exchange.receiveUntil(until, handler);
    }
    return true;
}

}  // namespace vistrek::discovery
