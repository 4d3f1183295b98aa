// The operations behind the C API, free of C argument conventions.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "vistrek.h"
#include "vistrek/wire/discovery_messages.h"

namespace vistrek::discovery {

// What the C callback receives, already as texts.
struct FoundDevice {
    int deviceType = 0;
    std::string serverName, ip, netmask, gateway, multicastIp, dns;
    wire::Mac mac{};
    int webPort = 0, dataPort = 0, multicastPort = 0, channelCount = 0;
};
using FoundHandler = std::function<void(const FoundDevice&)>;

enum class Dialect { Current, Older };

// false only when no socket could be opened at all.
bool search(Dialect dialect, int waitMs, const FoundHandler& onFound);

// Broadcasts and waits for the acknowledgement; true only on status 0.
bool modifyNetParams(const wire::NetParams& params);
bool restartDevice(const wire::Mac& mac);

struct DetectAnswer {
    int result = 0;  // above 0 = measured; otherwise an error number
    wire::DetectOutcome outcome;
};
constexpr int kDetectTimedOut = VISTREK_DETECT_TIMED_OUT;
constexpr int kDetectBadAddress = VISTREK_DETECT_BAD_ADDRESS;
constexpr int kDetectNotInitialised = VISTREK_DETECT_NOT_INITIALISED;
// Gives up early (kDetectNotInitialised) once `running` turns false.
DetectAnswer detectBadPoints(const wire::Ipv4& ip, const wire::DetectRange& range,
                             const std::atomic<bool>& running);

}  // namespace vistrek::discovery
