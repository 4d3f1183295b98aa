/*
 * Converts between host values and wire bytes for every message layout. Integers are built and
 * read byte by byte with shifts, so the wire order is little-endian whatever the host's order.
 * Text fields are fixed-size and NUL-padded: putText always leaves a NUL, and getText refuses a
 * field without one. The functions keep no state, and the pointer forms touch exactly 2, 4 or
 * `size` bytes, so the caller must have checked the buffer length.
 */
#include "vistrek/wire/bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vistrek::wire {

void putU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Byte i takes bits 8*i to 8*i+7, so 0x11223344 is written as 44 33 22 11.
void putU32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The two's-complement bit pattern is stored unchanged, so -1 goes out as FF FF FF FF and getI32
// reads it back as -1.
void putI32(std::uint8_t* at, std::int32_t value) { putU32(at, static_cast<std::uint32_t>(value)); }

std::uint16_t getU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t getU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::int32_t getI32(const std::uint8_t* at) { return static_cast<std::int32_t>(getU32(at)); }

void putText(std::uint8_t* at, std::size_t size, std::string_view text) {
    // Zeroing first supplies both the padding and the terminator, and with size 0 nothing is
    // written at all.
    std::memset(at, 0, size);
    if (size == 0) return;
    // Stop at an embedded NUL too: the reader would stop there anyway.
    std::size_t length = std::min(text.size(), size - 1);
    // The cut at the first embedded NUL comes after the size - 1 cap, so size 4 with "abcdef"
    // gives "abc" and one NUL.
    length = std::min(length, text.find('\0') == std::string_view::npos ? length : text.find('\0'));
    std::memcpy(at, text.data(), length);
}

std::optional<std::string> getText(const std::uint8_t* at, std::size_t size) {
    // Only the bytes before the first NUL are returned, and whatever follows it is ignored.
    const void* nul = std::memchr(at, 0, size);
    if (nul == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(at),
                       static_cast<const std::uint8_t*>(nul) - at);
}

std::optional<Ipv4> parseIpv4(std::string_view text) {
    Ipv4 address{};
    std::size_t position = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (position >= text.size() || text[position] != '.') return std::nullopt;
            ++position;
        }
        std::size_t digits = 0;
        unsigned value = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            // A fourth digit is refused before it is added, so value never exceeds 999 and cannot
            // overflow; "1234" fails here.
            if (digits == 3) return std::nullopt;
            value = value * 10 + static_cast<unsigned>(text[position] - '0');
            ++digits;
            ++position;
        }
        if (digits == 0 || value > 255) return std::nullopt;
        // "010" reads as octal to some parsers and decimal to others: refuse it.
        if (digits > 1 && text[position - digits] == '0') return std::nullopt;
        address[static_cast<std::size_t>(part)] = static_cast<std::uint8_t>(value);
    }
    if (position != text.size()) return std::nullopt;
    return address;
}

std::string formatIpv4(const Ipv4& address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return text;
}

std::optional<Ipv4> parseOptionalIpv4(std::string_view text) {
    if (text.empty()) return Ipv4{};
    return parseIpv4(text);
}

std::string formatMac(const Mac& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

std::optional<Mac> parseMac(std::string_view text) {
    // Six two-digit groups and five separators make 6*2 + 5 = 17 characters.
    if (text.size() != 17) return std::nullopt;
    Mac mac{};
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < 6; ++i) {
        int high = nibble(text[i * 3]);
        int low = nibble(text[i * 3 + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Each separator may be ':' or '-' on its own, and hex digits of either case are accepted,
        // though formatMac writes lowercase with ':'.
        if (i < 5 && text[i * 3 + 2] != ':' && text[i * 3 + 2] != '-') return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

}  // namespace vistrek::wire
