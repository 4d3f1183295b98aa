// Little-endian fields, fixed-size text fields and IPv4 addresses: the
// building blocks every message layout uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vistrek::wire {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
using Mac = std::array<std::uint8_t, 6>;
// First octet first, as on the wire.
using Ipv4 = std::array<std::uint8_t, 4>;

void putU16(std::uint8_t* at, std::uint16_t value);
void putU32(std::uint8_t* at, std::uint32_t value);
void putI32(std::uint8_t* at, std::int32_t value);
std::uint16_t getU16(const std::uint8_t* at);
std::uint32_t getU32(const std::uint8_t* at);
std::int32_t getI32(const std::uint8_t* at);

// Writes text NUL-padded into a field of `size` bytes; longer text is cut so
// that a NUL always fits.
void putText(std::uint8_t* at, std::size_t size, std::string_view text);
// The text up to the first NUL, or nothing when the field holds no NUL.
std::optional<std::string> getText(const std::uint8_t* at, std::size_t size);

// Strict dotted-quad: four decimal parts 0..255, no leading zeros, nothing
// else. Returns nothing for anything that is not exactly that.
std::optional<Ipv4> parseIpv4(std::string_view text);
std::string formatIpv4(const Ipv4& address);
// Empty text means 0.0.0.0 ("none"); otherwise as parseIpv4.
std::optional<Ipv4> parseOptionalIpv4(std::string_view text);

std::string formatMac(const Mac& mac);  // "00:11:22:aa:bb:cc"
std::optional<Mac> parseMac(std::string_view text);

}  // namespace vistrek::wire
