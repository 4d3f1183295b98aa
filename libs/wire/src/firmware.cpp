/*
 * Writes and checks firmware images, which are a fixed-size header followed by the payload. The
 * header holds a magic, the firmware kind, a format version, the payload's length and CRC-32,
 * version and compile-time texts, and at its end a CRC-32 over everything before it.
 * makeFirmwareImage computes the length and CRC from the payload before encoding the header.
 * decodeFirmwareHeader validates only the header, and firmwarePayloadMatches then checks a payload
 * against it.
 */
#include "vistrek/wire/firmware.h"

#include <algorithm>
#include <cstring>

namespace vistrek::wire {
namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'T', 'F', 'W'};
constexpr std::uint8_t kFormatVersion = 1;
constexpr std::size_t kHeaderCrcOffset = 76;

}  // namespace

std::array<std::uint8_t, kFirmwareHeaderSize> encodeFirmwareHeader(const FirmwareHeader& header) {
    std::array<std::uint8_t, kFirmwareHeaderSize> out{};
    std::memcpy(out.data(), kMagic, 4);
    out[4] = static_cast<std::uint8_t>(header.kind);
    out[5] = kFormatVersion;
    putU32(&out[8], header.payloadLength);
    putU32(&out[12], header.payloadCrc);
    putText(&out[16], kFirmwareVersionSize, header.version);
    putText(&out[48], kFirmwareCompileTimeSize, header.compileTime);
    // The header CRC covers bytes 0 to 75, which include the payload length and CRC, so changing
    // either without recomputing this value makes decoding fail.
    putU32(&out[kHeaderCrcOffset], crc32Of(ByteView(out.data(), kHeaderCrcOffset)));
    return out;
}

std::optional<FirmwareHeader> decodeFirmwareHeader(ByteView bytes) {
    if (bytes.size() != kFirmwareHeaderSize) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    if (std::memcmp(p, kMagic, 4) != 0 || p[5] != kFormatVersion) return std::nullopt;
    // Only the Rom and Itm kinds are accepted; any other byte is refused before the static_cast
    // below.
    if (p[4] != static_cast<std::uint8_t>(FirmwareKind::Rom) &&
        p[4] != static_cast<std::uint8_t>(FirmwareKind::Itm))
        return std::nullopt;
    if (getU32(p + kHeaderCrcOffset) != crc32Of(bytes.first(kHeaderCrcOffset))) return std::nullopt;
    FirmwareHeader header;
    header.kind = static_cast<FirmwareKind>(p[4]);
    header.payloadLength = getU32(p + 8);
    header.payloadCrc = getU32(p + 12);
    // Lengths above kMaxFirmwarePayload are refused even when the header CRC matched.
    if (header.payloadLength > kMaxFirmwarePayload) return std::nullopt;
    auto version = getText(p + 16, kFirmwareVersionSize);
    auto compileTime = getText(p + 48, kFirmwareCompileTimeSize);
    if (!version || !compileTime) return std::nullopt;
    header.version = std::move(*version);
    header.compileTime = std::move(*compileTime);
    return header;
}

bool firmwarePayloadMatches(const FirmwareHeader& header, ByteView payload) {
    return payload.size() == header.payloadLength && crc32Of(payload) == header.payloadCrc;
}

Bytes makeFirmwareImage(FirmwareKind kind, const std::string& version,
                        const std::string& compileTime, ByteView payload) {
    FirmwareHeader header{kind, static_cast<std::uint32_t>(payload.size()), crc32Of(payload),
                          version, compileTime};
    const auto head = encodeFirmwareHeader(header);
    Bytes image(kFirmwareHeaderSize + payload.size());
    std::memcpy(image.data(), head.data(), kFirmwareHeaderSize);
    if (!payload.empty()) std::memcpy(&image[kFirmwareHeaderSize], payload.data(), payload.size());
    return image;
}

}  // namespace vistrek::wire
