// Firmware images for tests and the demo, good or deliberately broken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vistrek/wire/bytes.h"
#include "vistrek/wire/firmware.h"

namespace vistrek::sim {

enum class FirmwareBreak { None, Header, Crc, Truncate };

struct FirmwareOrder {
    wire::FirmwareKind kind = wire::FirmwareKind::Itm;
    std::string version;
    std::string compileTime = "2024-01-01 00:00:00";
    uint32_t size = 0;
    FirmwareBreak breakage = FirmwareBreak::None;
};

// Header: its own CRC no longer matches. Crc: the payload CRC in the header
// is wrong (the device refuses at UPGRADE_END). Truncate: the file ends
// halfway through the payload.
wire::Bytes makeFirmware(const FirmwareOrder& order);

// `mkfw` on the command line: arguments after "mkfw". Returns the exit code.
int runMakeFirmware(int argc, char** argv);

}  // namespace vistrek::sim
