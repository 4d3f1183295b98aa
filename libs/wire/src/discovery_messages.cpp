/*
 * Builds and parses discovery datagrams: a header with a four-byte magic, a version byte, a type
 * byte, a transaction number and the payload length, followed by a payload whose size the type
 * fixes. decodeDiscoveryDatagram checks the header and length and hands back the type, transaction
 * and payload. The caller then picks the matching payload decoder, and each of those checks the
 * size once more. Every encoder starts from startDatagram's zero-filled buffer, so reserved and
 * padding bytes go out as zero. KNOWN alone has a variable length, and the detail helpers handle
 * its entry list.
 */
#include "vistrek/wire/discovery_messages.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "known_entries.h"

namespace vistrek::wire {
namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'T', 'D', 'S'};
constexpr std::size_t kNameSize = 40;

Bytes startDatagram(DiscoveryType type, std::uint32_t transaction, std::size_t payloadSize) {
    // Header bytes 6 and 7 are never written and stay zero.
    Bytes out(kDiscoveryHeaderSize + payloadSize, 0);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kDiscoveryVersion;
    out[5] = static_cast<std::uint8_t>(type);
    putU32(&out[8], transaction);
    putU16(&out[12], static_cast<std::uint16_t>(payloadSize));
    return out;
}

// For fixed-size types only; KNOWN's size comes from its count and goes through the three-argument
// form.
Bytes startDatagram(DiscoveryType type, std::uint32_t transaction) {
    return startDatagram(type, transaction, discoveryPayloadSize(type));
}

// KNOWN is the one type whose length varies: its count says how long.
bool payloadLengthFits(DiscoveryType type, std::size_t length) {
    // With a 4-byte head and 10-byte entries, three entries make 34 bytes: 34 is in range and (34
    // - 4) % 10 is 0, while 33 fails.
    if (type == DiscoveryType::Known)
        return length >= detail::knownListSize(1) &&
               length <= detail::knownListSize(kMaxKnownPerDatagram) &&
               (length - detail::kKnownListHead) % detail::kKnownEntrySize == 0;
    const std::size_t expected = discoveryPayloadSize(type);
    // discoveryPayloadSize returns 0 for a byte that names no type, so an unknown type never fits.
    return expected != 0 && length == expected;
}

Ipv4 getAddress(const std::uint8_t* at) {
    Ipv4 address;
    std::memcpy(address.data(), at, 4);
    return address;
}

// SEARCH_REPLY and MODIFY carry the same block of network settings (at 16
// and at 8): IP, netmask, gateway, multicast address, DNS, then web, data
// and multicast port, two reserved bytes and the server name. Settings is
// DeviceDescription or NetParams, which name these fields alike.
constexpr std::size_t kPortsAt = 20;
// Five addresses fill bytes 0 to 19, the three ports 20 to 25, bytes 26 and 27 stay reserved, and
// the 40-byte name runs 28 to 67. The block is therefore 68 bytes: 16 + 68 = 84 for SEARCH_REPLY
// and 8 + 68 = 76 for MODIFY.
constexpr std::size_t kNameAt = 28;

template <typename Settings>
void putNetworkBlock(std::uint8_t* at, const Settings& s) {
    const Ipv4* addresses[] = {&s.ip, &s.netmask, &s.gateway, &s.multicastIp, &s.dns};
    for (std::size_t i = 0; i < std::size(addresses); ++i)
        std::memcpy(at + 4 * i, addresses[i]->data(), 4);
    putU16(at + kPortsAt, s.webPort);
    putU16(at + kPortsAt + 2, s.dataPort);
    putU16(at + kPortsAt + 4, s.multicastPort);
    putText(at + kNameAt, kNameSize, s.serverName);
}

// False when the name field holds no NUL.
template <typename Settings>
bool getNetworkBlock(const std::uint8_t* at, Settings& s) {
    // The name is checked first, so on failure nothing in s has been changed.
    auto name = getText(at + kNameAt, kNameSize);
    if (!name) return false;
    Ipv4* addresses[] = {&s.ip, &s.netmask, &s.gateway, &s.multicastIp, &s.dns};
    for (std::size_t i = 0; i < std::size(addresses); ++i) *addresses[i] = getAddress(at + 4 * i);
    s.webPort = getU16(at + kPortsAt);
    s.dataPort = getU16(at + kPortsAt + 2);
    s.multicastPort = getU16(at + kPortsAt + 4);
    s.serverName = std::move(*name);
    return true;
}

Mac getMac(const std::uint8_t* at) {
    Mac mac;
    std::memcpy(mac.data(), at, 6);
    return mac;
}

bool isContiguousMask(const Ipv4& mask) {
    const std::uint32_t value = (std::uint32_t{mask[0]} << 24) | (std::uint32_t{mask[1]} << 16) |
                                (std::uint32_t{mask[2]} << 8) | mask[3];
    const std::uint32_t inverted = ~value;
    return (inverted & (inverted + 1)) == 0;  // ones, then only zeros
}

}  // namespace

std::size_t discoveryPayloadSize(DiscoveryType type) {
    switch (type) {
        case DiscoveryType::Search:
        case DiscoveryType::SearchReply: return 84;
        case DiscoveryType::Modify: return 76;
        case DiscoveryType::ModifyAck:
        case DiscoveryType::Restart:
        case DiscoveryType::RestartAck: return 8;
        // DETECT carries 8 reserved bytes so that it is as long as its
        // answer: no request may draw a larger answer.
        case DiscoveryType::Detect:
        case DiscoveryType::DetectReply: return 12;
        case DiscoveryType::Known: return 0;
    }
    return 0;
}

std::optional<DiscoveryDatagram> decodeDiscoveryDatagram(ByteView datagram) {
    if (datagram.size() < kDiscoveryHeaderSize) return std::nullopt;
    if (std::memcmp(datagram.data(), kMagic, 4) != 0) return std::nullopt;
    if (datagram[4] != kDiscoveryVersion) return std::nullopt;
    // No enumerator check happens here; payloadLengthFits refuses values that name no type.
    const auto type = static_cast<DiscoveryType>(datagram[5]);
    const std::uint16_t length = getU16(&datagram[12]);
    // The datagram must end exactly where the declared payload ends, so trailing bytes are refused
    // as well as short datagrams.
    if (!payloadLengthFits(type, length) || datagram.size() != kDiscoveryHeaderSize + length)
        return std::nullopt;
    return DiscoveryDatagram{type, getU32(&datagram[8]), datagram.subspan(kDiscoveryHeaderSize)};
}

Bytes encodeSearch(std::uint32_t transaction, std::uint16_t spreadMs) {
    Bytes out = startDatagram(DiscoveryType::Search, transaction);
    // The spread goes in the first two payload bytes; the other 82 stay zero.
    putU16(&out[kDiscoveryHeaderSize], spreadMs);
    return out;
}

// The rest of the padding is ignored, so that later fields can join it
// without older devices noticing.
std::optional<SearchRequest> decodeSearchRequest(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::Search)) return std::nullopt;
    return SearchRequest{getU16(payload.data())};
}

Bytes encodeKnown(std::uint32_t transaction, std::span<const KnownAnswer> known) {
    detail::checkKnownCount(known);
    Bytes out =
        startDatagram(DiscoveryType::Known, transaction, detail::knownListSize(known.size()));
    detail::putKnownList(&out[kDiscoveryHeaderSize], known);
    return out;
}

std::optional<std::vector<KnownAnswer>> decodeKnown(ByteView payload) {
    return detail::getKnownList(payload);
}

Bytes encodeSearchReply(std::uint32_t transaction, const DeviceDescription& device) {
    Bytes out = startDatagram(DiscoveryType::SearchReply, transaction);
    std::uint8_t* p = &out[kDiscoveryHeaderSize];
    std::memcpy(p, device.mac.data(), 6);
    // Bytes 6 and 7 after the MAC stay zero. Device type and channel count follow as 32-bit
    // integers at 8 and 12, then the network block at 16.
    putI32(p + 8, device.deviceType);
    putI32(p + 12, device.channelCount);
    putNetworkBlock(p + 16, device);
    return out;
}

std::optional<DeviceDescription> decodeDeviceDescription(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::SearchReply)) return std::nullopt;
    const std::uint8_t* p = payload.data();
    DeviceDescription device;
    if (!getNetworkBlock(p + 16, device)) return std::nullopt;
    device.mac = getMac(p);
    device.deviceType = getI32(p + 8);
    device.channelCount = getI32(p + 12);
    return device;
}

Bytes encodeModify(std::uint32_t transaction, const NetParams& params) {
    Bytes out = startDatagram(DiscoveryType::Modify, transaction);
    std::uint8_t* p = &out[kDiscoveryHeaderSize];
    std::memcpy(p, params.mac.data(), 6);
    putNetworkBlock(p + 8, params);
    return out;
}

std::optional<NetParams> decodeNetParams(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::Modify)) return std::nullopt;
    const std::uint8_t* p = payload.data();
    NetParams params;
    if (!getNetworkBlock(p + 8, params)) return std::nullopt;
    params.mac = getMac(p);
    return params;
}

bool netParamsAcceptable(const NetParams& params) {
    const Ipv4& ip = params.ip;
    if (ip == Ipv4{} || ip[0] == 255 || ip[0] >= 224) return false;
    if (!isContiguousMask(params.netmask)) return false;
    return params.webPort != 0 && params.dataPort != 0;
}

Bytes encodeRestart(std::uint32_t transaction, const Mac& mac) {
    Bytes out = startDatagram(DiscoveryType::Restart, transaction);
    std::memcpy(&out[kDiscoveryHeaderSize], mac.data(), 6);
    return out;
}

std::optional<Mac> decodeRestartPayload(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::Restart)) return std::nullopt;
    return getMac(payload.data());
}

// type picks MODIFY_ACK or RESTART_ACK; both are 8 bytes, a MAC followed by a 16-bit status.
Bytes encodeAck(DiscoveryType type, std::uint32_t transaction, const Ack& ack) {
    Bytes out = startDatagram(type, transaction);
    std::memcpy(&out[kDiscoveryHeaderSize], ack.mac.data(), 6);
    putU16(&out[kDiscoveryHeaderSize + 6], ack.status);
    return out;
}

std::optional<Ack> decodeAck(ByteView payload) {
    // The size is checked against MODIFY_ACK, which equals RESTART_ACK at 8 bytes, so one decoder
    // serves both acknowledgements.
    if (payload.size() != discoveryPayloadSize(DiscoveryType::ModifyAck)) return std::nullopt;
    return Ack{getMac(payload.data()), getU16(payload.data() + 6)};
}

Bytes encodeDetect(std::uint32_t transaction, const DetectRange& range) {
    Bytes out = startDatagram(DiscoveryType::Detect, transaction);
    // Only the first 4 of the 12 payload bytes are used; the rest is padding that matches
    // DETECT_REPLY's size.
    putU16(&out[kDiscoveryHeaderSize], range.minAllowed);
    putU16(&out[kDiscoveryHeaderSize + 2], range.maxAllowed);
    return out;
}

std::optional<DetectRange> decodeDetectRange(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::Detect)) return std::nullopt;
    return DetectRange{getU16(payload.data()), getU16(payload.data() + 2)};
}

Bytes encodeDetectReply(std::uint32_t transaction, const DetectOutcome& outcome) {
    Bytes out = startDatagram(DiscoveryType::DetectReply, transaction);
    std::uint8_t* p = &out[kDiscoveryHeaderSize];
    // Result at 0, bad point count at 4, minimum at 6 and maximum at 8; bytes 10 and 11 stay zero.
    putI32(p, outcome.result);
    putU16(p + 4, outcome.badPointCount);
    putU16(p + 6, outcome.minimum);
    putU16(p + 8, outcome.maximum);
    return out;
}

std::optional<DetectOutcome> decodeDetectOutcome(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::DetectReply)) return std::nullopt;
    const std::uint8_t* p = payload.data();
    return DetectOutcome{getI32(p), getU16(p + 4), getU16(p + 6), getU16(p + 8)};
}

}  // namespace vistrek::wire
