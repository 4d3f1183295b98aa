// The list both dialects' KNOWN datagrams carry: a count (2 bytes), two
// reserved bytes, then per entry a MAC (6) and an IP address (4).
#pragma once

#include <cstring>
#include <stdexcept>

#include "vistrek/wire/discovery_messages.h"

namespace vistrek::wire::detail {

constexpr std::size_t kKnownListHead = 4;
constexpr std::size_t kKnownEntrySize = 10;

inline std::size_t knownListSize(std::size_t entries) {
    return kKnownListHead + kKnownEntrySize * entries;
}

inline void putKnownList(std::uint8_t* at, std::span<const KnownAnswer> known) {
    putU16(at, static_cast<std::uint16_t>(known.size()));
    std::uint8_t* entry = at + kKnownListHead;
    for (const KnownAnswer& k : known) {
        std::memcpy(entry, k.mac.data(), 6);
        std::memcpy(entry + 6, k.ip.data(), 4);
        entry += kKnownEntrySize;
    }
}

// The list must fill `list` exactly and hold 1 to kMaxKnownPerDatagram entries.
inline std::optional<std::vector<KnownAnswer>> getKnownList(ByteView list) {
    if (list.size() < knownListSize(1)) return std::nullopt;
    const std::size_t count = getU16(list.data());
    if (count == 0 || count > kMaxKnownPerDatagram || list.size() != knownListSize(count))
        return std::nullopt;
    std::vector<KnownAnswer> known(count);
    const std::uint8_t* entry = list.data() + kKnownListHead;
    for (KnownAnswer& k : known) {
        std::memcpy(k.mac.data(), entry, 6);
        std::memcpy(k.ip.data(), entry + 6, 4);
        entry += kKnownEntrySize;
    }
    return known;
}

inline void checkKnownCount(std::span<const KnownAnswer> known) {
    if (known.empty() || known.size() > kMaxKnownPerDatagram)
        throw std::length_error("a KNOWN datagram holds 1 to 144 entries");
}

}  // namespace vistrek::wire::detail
