// A device's state as the wire records that report it.
#pragma once

#include "device.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/discovery_messages.h"

namespace vistrek::sim {

wire::DeviceDescription describe(const Device& device);
wire::OldDeviceDescription describeOld(const Device& device);
wire::VersionInfo versionInfo(const Device& device);
// One list per channel, cut to the tables' bounds (64 channels, 20 clients).
wire::ClientTextList clientTexts(const Device& device);
// At most 16 channels; only clients given as dotted IPv4 addresses fit.
wire::ClientAddressList clientAddresses(const Device& device);

}  // namespace vistrek::sim
