// Firmware files (*.rom, *.itm): an 80-byte header, then the payload
// (docs/protocol.md §3).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "vistrek/wire/bytes.h"

namespace vistrek::wire {

constexpr std::size_t kFirmwareHeaderSize = 80;
constexpr std::uint32_t kMaxFirmwarePayload = 64u * 1024 * 1024;
constexpr std::size_t kFirmwareVersionSize = 32;
constexpr std::size_t kFirmwareCompileTimeSize = 28;

enum class FirmwareKind : std::uint8_t { Rom = 1, Itm = 2 };

struct FirmwareHeader {
    FirmwareKind kind = FirmwareKind::Rom;
    std::uint32_t payloadLength = 0;
    std::uint32_t payloadCrc = 0;
    std::string version;      // at most 31 characters
    std::string compileTime;  // at most 27 characters
    bool operator==(const FirmwareHeader&) const = default;
};

std::uint32_t crc32Of(ByteView bytes);
// Continues a CRC-32 over more bytes: crc32Of(a ‖ b) == crc32Update(crc32Of(a), b).
std::uint32_t crc32Update(std::uint32_t crc, ByteView bytes);

// Fills in the format version and the header's own CRC-32.
std::array<std::uint8_t, kFirmwareHeaderSize> encodeFirmwareHeader(const FirmwareHeader& header);
// Checks magic, kind, format version, length bound, text terminators and the
// header CRC-32. Needs exactly 80 bytes.
std::optional<FirmwareHeader> decodeFirmwareHeader(ByteView bytes);

// Length and CRC-32 of a payload against its header.
bool firmwarePayloadMatches(const FirmwareHeader& header, ByteView payload);

// A whole file image: header (length and CRC taken from the payload) + payload.
Bytes makeFirmwareImage(FirmwareKind kind, const std::string& version,
                        const std::string& compileTime, ByteView payload);

}  // namespace vistrek::wire
