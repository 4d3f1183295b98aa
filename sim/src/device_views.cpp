/*
 * Turns a device's configuration into the wire records that report it. Addresses kept in host
 * order go through toWireOrder. The old record and the client lists are cut, clamped or padded to
 * fit their tables' bounds.
 */
#include "device_views.h"

#include <algorithm>

#include "address.h"

namespace vistrek::sim {

wire::DeviceDescription describe(const Device& device) {
    const DeviceConfig& config = device.config();
    const NetworkSettings& net = config.net;
    wire::DeviceDescription out;
    out.mac = config.mac;
    out.deviceType = config.deviceType;
    out.channelCount = config.channelCount;
    out.ip = toWireOrder(net.ip);
    out.netmask = toWireOrder(net.netmask);
    out.gateway = toWireOrder(net.gateway);
    out.multicastIp = toWireOrder(net.multicastIp);
    out.dns = toWireOrder(net.dns);
    out.webPort = net.webPort;
    out.dataPort = net.dataPort;
    out.multicastPort = net.multicastPort;
    out.serverName = net.name;
    return out;
}

wire::OldDeviceDescription describeOld(const Device& device) {
    const DeviceConfig& config = device.config();
    const NetworkSettings& net = config.net;
    wire::OldDeviceDescription out;
    out.mac = config.mac;
    out.webPort = net.webPort;
    // The old record keeps at most the first 31 characters of the name.
    out.serverName = net.name.substr(0, 31);
    out.ip = toWireOrder(net.ip);
    out.netmask = toWireOrder(net.netmask);
    out.gateway = toWireOrder(net.gateway);
    out.dataPort = net.dataPort;
    // Type 1 stays 1; any other type reads 2.
    out.deviceType = config.deviceType == 1 ? 1 : 2;
    // The value is clamped before narrowing, so 300 channels report 255 and -1 reports 0.
    out.channelCount = static_cast<uint8_t>(std::clamp(config.channelCount, 0, 255));
    return out;
}

wire::VersionInfo versionInfo(const Device& device) {
    const DeviceConfig& config = device.config();
    return {config.bsp.version, config.program.version, config.bsp.compileTime,
            config.program.compileTime};
}

wire::ClientTextList clientTexts(const Device& device) {
    wire::ClientTextList channels = device.config().clients;
    // A negative channel count counts as 0. resize pads missing channels with empty lists or drops
    // extras: a count of 3 with one configured list gives three lists, the last two empty.
    size_t count = static_cast<size_t>(std::max(device.config().channelCount, 0));
    channels.resize(std::min<size_t>(count, wire::kMaxChannelsEx));
    for (auto& clients : channels) {
        if (clients.size() > wire::kMaxClientsPerChannel)
            clients.resize(wire::kMaxClientsPerChannel);
    }
    return channels;
}

wire::ClientAddressList clientAddresses(const Device& device) {
    wire::ClientAddressList channels;
    wire::ClientTextList texts = clientTexts(device);
    if (texts.size() > wire::kMaxChannelsOld) texts.resize(wire::kMaxChannelsOld);
    for (const auto& clientsOfChannel : texts) {
        std::vector<wire::Ipv4> addresses;
        for (const auto& text : clientsOfChannel) {
            // Entries that are not dotted IPv4 text are dropped, but their channel stays, possibly
            // as an empty list.
            if (auto ip = wire::parseIpv4(text)) addresses.push_back(*ip);
        }
        channels.push_back(std::move(addresses));
    }
    return channels;
}

}  // namespace vistrek::sim
