// Everything a fleet file can say about one device: its network settings,
// identity, versions, sensor, clients and the faults it injects.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vistrek/wire/bytes.h"
#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/firmware.h"

namespace vistrek::sim {

enum class Dialects { Current, Old, Both };
enum class UpgradeFault { None, Reject, Stall, Break };

using wire::FirmwareKind;

struct NetworkSettings {
    std::string name;
    uint32_t ip = 0;
    uint32_t netmask = 0xFFFFFF00;
    uint32_t gateway = 0;
    uint32_t multicastIp = 0;
    uint32_t dns = 0;
    uint16_t webPort = 80;
    uint16_t dataPort = 8000;
    uint16_t multicastPort = 0;

    bool operator==(const NetworkSettings&) const = default;
};

struct FirmwareVersion {
    std::string version;
    std::string compileTime;
};

struct Faults {
    double loss = 0.0;        // probability of dropping an incoming datagram
    double answerLoss = 0.0;  // probability of dropping a UDP answer on its way out
    std::chrono::milliseconds delay{0};
    bool garbage = false;  // answers malformed bytes
    bool silent = false;   // never answers at all
    UpgradeFault upgrade = UpgradeFault::None;
};

struct SensorSettings {
    uint16_t badPixelCount = 0;
    std::chrono::milliseconds measureTime{1000};
    uint16_t rangeMin = 0;
    uint16_t rangeMax = 255;
    int32_t result = 1;  // above 0 = measured, otherwise the device's error number
};

wire::RemoteSettingsValues factoryPicture();

struct DeviceConfig {
    wire::Mac mac{};
    NetworkSettings net;
    int32_t deviceType = 1;  // 1 = server, anything else = decoder
    int32_t channelCount = 1;
    Dialects dialects = Dialects::Current;
    std::string user = "246135";
    std::string password = "246135";
    FirmwareVersion bsp{"BSP 1.0.0", "2013-06-01 10:00:00"};
    FirmwareVersion program{"V1.0.0", "2013-06-01 10:00:00"};
    std::optional<FirmwareVersion> web = FirmwareVersion{"WEB 1.0.0", "2013-06-01 10:00:00"};
    std::chrono::seconds runTimeAtStart{0};
    std::vector<std::vector<std::string>> clients;  // connected clients per channel
    bool oldClientListOnly = false;
    SensorSettings sensor;
    std::chrono::milliseconds restartTime{5000};
    // How long the device writes its flash after a good UPGRADE_END before it
    // answers it (real devices: 30 to 120 s).
    std::chrono::milliseconds flashTime{0};
    wire::RemoteSettingsValues picture = factoryPicture();
    // How far the clock is off the host's local time until SYNC_TIME sets it.
    std::chrono::seconds clockSkew{0};
    // Fault: SYNC_TIME is answered as done but the clock runs on untouched.
    bool syncTimeIgnored = false;
    Faults faults;
};

// What RESTORE_DEFAULT puts back; name and IP stay as they are.
NetworkSettings factoryNetwork(const NetworkSettings& current);
inline constexpr const char* kFactoryUser = "246135";
inline constexpr const char* kFactoryPassword = "246135";

}  // namespace vistrek::sim
