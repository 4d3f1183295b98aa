// The fleet file: one device per line as key=value words (see sim/README.md).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device_config.h"

namespace vistrek::sim {

class FleetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FleetError naming the line and the word at fault.
std::vector<DeviceConfig> parseFleet(std::string_view text);
std::vector<DeviceConfig> loadFleetFile(const std::string& path);

// The benchmark block 10.78.0.0/15 (the sandbox routes it to the device
// side) holds 250 devices in each of its 512 /24 blocks.
constexpr int kMaxGeneratedDevices = 512 * 250;

// Fleet text for `count` varied devices in the benchmark block; throws
// FleetError above kMaxGeneratedDevices.
std::string generateFleetText(int count);

}  // namespace vistrek::sim
