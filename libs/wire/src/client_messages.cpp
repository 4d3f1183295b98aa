/*
 * Packs and unpacks the fixed-size header that frames each client message, and prepends it to a
 * payload. The header holds a head mark, an area copied as-is, command, status, sequence number
 * and payload length, closed by a tail mark. encodeClientMessage fills in the length from the
 * payload it carries, and decodeClientHeader refuses headers whose size, marks or length do not
 * fit.
 */
#include "vistrek/wire/client_messages.h"

#include <cstring>

namespace vistrek::wire {

std::array<std::uint8_t, kClientHeaderSize> encodeClientHeader(const ClientHeader& header) {
    // Value-initialised, so bytes 76 to 79, which no field writes, go out as zero.
    std::array<std::uint8_t, kClientHeaderSize> out{};
    putU32(&out[0], kHeadMark);
    std::memcpy(&out[4], header.area.data(), kClientAreaSize);
    putU16(&out[68], static_cast<std::uint16_t>(header.command));
    putU16(&out[70], static_cast<std::uint16_t>(header.status));
    putU32(&out[72], header.sequence);
    putI32(&out[80], header.payloadLength);
    putU32(&out[84], kTailMark);
    return out;
}

std::optional<ClientHeader> decodeClientHeader(ByteView bytes) {
    if (bytes.size() != kClientHeaderSize) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    if (getU32(p) != kHeadMark || getU32(p + 84) != kTailMark) return std::nullopt;
    ClientHeader header;
    header.payloadLength = getI32(p + 80);
    if (header.payloadLength < 0 || header.payloadLength > kMaxClientPayload) return std::nullopt;
    std::memcpy(header.area.data(), p + 4, kClientAreaSize);
    // Command and Status take whatever 16-bit value arrives; no enumerator check happens here.
    header.command = static_cast<Command>(getU16(p + 68));
    header.status = static_cast<Status>(getU16(p + 70));
    header.sequence = getU32(p + 72);
    return header;
}

Bytes encodeClientMessage(ClientHeader header, ByteView payload) {
    // The caller's payloadLength is replaced by the real payload size, so the header and the
    // payload cannot disagree.
    header.payloadLength = static_cast<std::int32_t>(payload.size());
    const auto head = encodeClientHeader(header);
    Bytes out(kClientHeaderSize + payload.size());
    std::memcpy(out.data(), head.data(), kClientHeaderSize);
    if (!payload.empty()) std::memcpy(&out[kClientHeaderSize], payload.data(), payload.size());
    return out;
}

}  // namespace vistrek::wire
