// Addresses inside the simulator are host-order integers, so subnet and
// broadcast arithmetic stays simple; these convert at the edges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vistrek/wire/bytes.h"

namespace vistrek::sim {

inline uint32_t toHostOrder(const wire::Ipv4& ip) {
    return (uint32_t{ip[0]} << 24) | (uint32_t{ip[1]} << 16) | (uint32_t{ip[2]} << 8) | ip[3];
}

inline wire::Ipv4 toWireOrder(uint32_t ip) {
    return {uint8_t(ip >> 24), uint8_t(ip >> 16), uint8_t(ip >> 8), uint8_t(ip)};
}

inline std::optional<uint32_t> parseAddress(std::string_view text) {
    auto ip = wire::parseIpv4(text);
    if (!ip) return std::nullopt;
    return toHostOrder(*ip);
}

inline std::string addressText(uint32_t ip) { return wire::formatIpv4(toWireOrder(ip)); }

inline uint64_t macKey(const wire::Mac& mac) {
    uint64_t key = 0;
    for (uint8_t byte : mac) key = (key << 8) | byte;
    return key;
}

}  // namespace vistrek::sim
