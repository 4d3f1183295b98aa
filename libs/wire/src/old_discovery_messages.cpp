/*
 * Encodes and decodes the older discovery dialect: search and reply datagrams of exactly
 * kOldDatagramSize bytes, and KNOWN datagrams sized by their entry list. Each one opens with a
 * magic and a type byte at 4, and a search id at 8 ties a request to its KNOWN list. Replies carry
 * addresses as dotted text rather than raw bytes, and device type and channel count as single
 * bytes.
 */
#include <cstring>
#include <stdexcept>

#include "known_entries.h"
#include "vistrek/wire/discovery_messages.h"

namespace vistrek::wire {
namespace {

constexpr std::uint8_t kOldMagic[4] = {'V', 'T', 'O', '1'};
constexpr std::uint8_t kOldSearchType = 0x81;
constexpr std::uint8_t kOldReplyType = 0x82;
constexpr std::uint8_t kOldKnownType = 0x83;
// Where the request's padding carries the search id and the spread, and
// where OLD_KNOWN's list starts after its search id.
constexpr std::size_t kSearchIdAt = 8;
constexpr std::size_t kSpreadAt = 12;
constexpr std::size_t kKnownListAt = 12;
constexpr std::size_t kOldNameSize = 32;
constexpr std::size_t kAddressTextSize = 16;

// The buffer is zero-filled, so padding and any field a caller leaves out go out as zero.
Bytes startOld(std::uint8_t type, std::size_t size = kOldDatagramSize) {
    Bytes out(size, 0);
    std::memcpy(out.data(), kOldMagic, 4);
    out[4] = type;
    return out;
}

bool hasOldHeader(ByteView datagram, std::uint8_t type) {
    return datagram.size() == kOldDatagramSize && std::memcmp(datagram.data(), kOldMagic, 4) == 0 &&
           datagram[4] == type;
}

// The 16-byte field must hold text that getText accepts and that parseIpv4 reads as an address, or
// the reply is refused.
std::optional<Ipv4> getAddressText(const std::uint8_t* at) {
    auto text = getText(at, kAddressTextSize);
    if (!text) return std::nullopt;
    return parseIpv4(*text);
}

}  // namespace

Bytes encodeOldSearch(const OldSearchRequest& request) {
    Bytes out = startOld(kOldSearchType);
    putU32(&out[kSearchIdAt], request.searchId);
    putU16(&out[kSpreadAt], request.spreadMs);
    return out;
}

// The rest of the padding is ignored, as older devices ignore all of it.
std::optional<OldSearchRequest> decodeOldSearch(ByteView datagram) {
    if (!hasOldHeader(datagram, kOldSearchType)) return std::nullopt;
    return OldSearchRequest{getU32(&datagram[kSearchIdAt]), getU16(&datagram[kSpreadAt])};
}

bool isOldSearch(ByteView datagram) { return decodeOldSearch(datagram).has_value(); }

Bytes encodeOldKnown(std::uint32_t searchId, std::span<const KnownAnswer> known) {
    detail::checkKnownCount(known);
    // The 12 bytes before the list hold the magic, type and search id, so two entries make 12 + 4
    // + 20 = 36 bytes.
    Bytes out = startOld(kOldKnownType, kKnownListAt + detail::knownListSize(known.size()));
    putU32(&out[kSearchIdAt], searchId);
    detail::putKnownList(&out[kKnownListAt], known);
    return out;
}

std::optional<OldKnown> decodeOldKnown(ByteView datagram) {
    // Only the minimum size is checked here; getKnownList then demands that the rest be exactly
    // the list its count describes.
    if (datagram.size() < kKnownListAt || std::memcmp(datagram.data(), kOldMagic, 4) != 0 ||
        datagram[4] != kOldKnownType)
        return std::nullopt;
    auto known = detail::getKnownList(datagram.subspan(kKnownListAt));
    if (!known) return std::nullopt;
    return OldKnown{getU32(&datagram[kSearchIdAt]), std::move(*known)};
}

Bytes encodeOldSearchReply(const OldDeviceDescription& device) {
    Bytes out = startOld(kOldReplyType);
    std::memcpy(&out[8], device.mac.data(), 6);
    putU16(&out[14], device.webPort);
    putText(&out[16], kOldNameSize, device.serverName);
    // Addresses go out as text in 16-byte fields at 48, 64 and 80; device type and channel count
    // take one byte each at 98 and 99.
    putText(&out[48], kAddressTextSize, formatIpv4(device.ip));
    putText(&out[64], kAddressTextSize, formatIpv4(device.netmask));
    putText(&out[80], kAddressTextSize, formatIpv4(device.gateway));
    putU16(&out[96], device.dataPort);
    out[98] = device.deviceType;
    out[99] = device.channelCount;
    return out;
}

std::optional<OldDeviceDescription> decodeOldSearchReply(ByteView datagram) {
    if (!hasOldHeader(datagram, kOldReplyType)) return std::nullopt;
    const std::uint8_t* p = datagram.data();
    auto name = getText(p + 16, kOldNameSize);
    auto ip = getAddressText(p + 48);
    auto netmask = getAddressText(p + 64);
    auto gateway = getAddressText(p + 80);
    // All four text fields must decode; one bad address refuses the whole reply.
    if (!name || !ip || !netmask || !gateway) return std::nullopt;
    OldDeviceDescription device;
    std::memcpy(device.mac.data(), p + 8, 6);
    device.webPort = getU16(p + 14);
    device.serverName = std::move(*name);
    device.ip = *ip;
    device.netmask = *netmask;
    device.gateway = *gateway;
    device.dataPort = getU16(p + 96);
    device.deviceType = p[98];
    device.channelCount = p[99];
    return device;
}

}  // namespace vistrek::wire
