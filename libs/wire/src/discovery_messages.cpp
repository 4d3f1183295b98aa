#include "vistrek/wire/discovery_messages.h"

#include <cstring>

namespace vistrek::wire {
namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'T', 'D', 'S'};
constexpr std::size_t kNameSize = 40;

Bytes startDatagram(DiscoveryType type, std::uint32_t transaction) {
    const std::size_t payloadSize = discoveryPayloadSize(type);
    Bytes out(kDiscoveryHeaderSize + payloadSize, 0);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kDiscoveryVersion;
    out[5] = static_cast<std::uint8_t>(type);
    putU32(&out[8], transaction);
    putU16(&out[12], static_cast<std::uint16_t>(payloadSize));
    return out;
}

void putAddresses(std::uint8_t* at, const Ipv4* const* addresses, int count) {
    for (int i = 0; i < count; ++i) std::memcpy(at + 4 * i, addresses[i]->data(), 4);
}

Ipv4 getAddress(const std::uint8_t* at) {
    Ipv4 address;
    std::memcpy(address.data(), at, 4);
    return address;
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
        case DiscoveryType::RestartAck:
        case DiscoveryType::Detect: return 8;
        case DiscoveryType::DetectReply: return 12;
    }
    return 0;
}

std::optional<DiscoveryDatagram> decodeDiscoveryDatagram(ByteView datagram) {
    if (datagram.size() < kDiscoveryHeaderSize) return std::nullopt;
    if (std::memcmp(datagram.data(), kMagic, 4) != 0) return std::nullopt;
    if (datagram[4] != kDiscoveryVersion) return std::nullopt;
    const auto type = static_cast<DiscoveryType>(datagram[5]);
    const std::size_t expected = discoveryPayloadSize(type);
    if (expected == 0) return std::nullopt;
    const std::uint16_t length = getU16(&datagram[12]);
    if (length != expected || datagram.size() != kDiscoveryHeaderSize + length)
        return std::nullopt;
    return DiscoveryDatagram{type, getU32(&datagram[8]), datagram.subspan(kDiscoveryHeaderSize)};
}

Bytes encodeSearch(std::uint32_t transaction) {
    return startDatagram(DiscoveryType::Search, transaction);
}

Bytes encodeSearchReply(std::uint32_t transaction, const DeviceDescription& device) {
    Bytes out = startDatagram(DiscoveryType::SearchReply, transaction);
    std::uint8_t* p = &out[kDiscoveryHeaderSize];
    std::memcpy(p, device.mac.data(), 6);
    putI32(p + 8, device.deviceType);
    putI32(p + 12, device.channelCount);
    const Ipv4* addresses[] = {&device.ip, &device.netmask, &device.gateway, &device.multicastIp,
                               &device.dns};
    putAddresses(p + 16, addresses, 5);
    putU16(p + 36, device.webPort);
    putU16(p + 38, device.dataPort);
    putU16(p + 40, device.multicastPort);
    putText(p + 44, kNameSize, device.serverName);
    return out;
}

std::optional<DeviceDescription> decodeDeviceDescription(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::SearchReply)) return std::nullopt;
    const std::uint8_t* p = payload.data();
    auto name = getText(p + 44, kNameSize);
    if (!name) return std::nullopt;
    DeviceDescription device;
    device.mac = getMac(p);
    device.deviceType = getI32(p + 8);
    device.channelCount = getI32(p + 12);
    device.ip = getAddress(p + 16);
    device.netmask = getAddress(p + 20);
    device.gateway = getAddress(p + 24);
    device.multicastIp = getAddress(p + 28);
    device.dns = getAddress(p + 32);
    device.webPort = getU16(p + 36);
    device.dataPort = getU16(p + 38);
    device.multicastPort = getU16(p + 40);
    device.serverName = std::move(*name);
    return device;
}

Bytes encodeModify(std::uint32_t transaction, const NetParams& params) {
    Bytes out = startDatagram(DiscoveryType::Modify, transaction);
    std::uint8_t* p = &out[kDiscoveryHeaderSize];
    std::memcpy(p, params.mac.data(), 6);
    const Ipv4* addresses[] = {&params.ip, &params.netmask, &params.gateway, &params.multicastIp,
                               &params.dns};
    putAddresses(p + 8, addresses, 5);
    putU16(p + 28, params.webPort);
    putU16(p + 30, params.dataPort);
    putU16(p + 32, params.multicastPort);
    putText(p + 36, kNameSize, params.serverName);
    return out;
}

std::optional<NetParams> decodeNetParams(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::Modify)) return std::nullopt;
    const std::uint8_t* p = payload.data();
    auto name = getText(p + 36, kNameSize);
    if (!name) return std::nullopt;
    NetParams params;
    params.mac = getMac(p);
    params.ip = getAddress(p + 8);
    params.netmask = getAddress(p + 12);
    params.gateway = getAddress(p + 16);
    params.multicastIp = getAddress(p + 20);
    params.dns = getAddress(p + 24);
    params.webPort = getU16(p + 28);
    params.dataPort = getU16(p + 30);
    params.multicastPort = getU16(p + 32);
    params.serverName = std::move(*name);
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

Bytes encodeAck(DiscoveryType type, std::uint32_t transaction, const Ack& ack) {
    Bytes out = startDatagram(type, transaction);
    std::memcpy(&out[kDiscoveryHeaderSize], ack.mac.data(), 6);
    putU16(&out[kDiscoveryHeaderSize + 6], ack.status);
    return out;
}

std::optional<Ack> decodeAck(ByteView payload) {
    if (payload.size() != discoveryPayloadSize(DiscoveryType::ModifyAck)) return std::nullopt;
    return Ack{getMac(payload.data()), getU16(payload.data() + 6)};
}

Bytes encodeDetect(std::uint32_t transaction, const DetectRange& range) {
    Bytes out = startDatagram(DiscoveryType::Detect, transaction);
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
