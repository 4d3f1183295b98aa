// The C entry points of libvistrek: argument checks and conversions only.
#include <atomic>
#include <cstring>

#include "discovery_calls.h"
#include "vistrek.h"

namespace {

using namespace vistrek;

// Set by VISTREK_Init and cleared by VISTREK_Cleanup. Each call below that does work returns early
// while it is false. detectBadPoints reads it by reference, so a Cleanup from another thread stops
// a detection already running.
std::atomic<bool> g_running{false};

// Runs one call; an exception (out of memory, or one thrown by the caller's
// own callback) fails the call instead of unwinding into a C caller.
template <typename Call>
int guarded(int failure, Call call) {
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

// A null pointer is treated exactly like an empty string, so callers may pass either for a field
// they leave blank.
std::string textOrEmpty(const char* text) { return text == nullptr ? std::string() : text; }

// Only null is caught: a non-null pointer must reach at least the MAC's size in bytes. A null MAC
// makes the whole call fail with 0.
bool copyMac(const uint8_t* from, wire::Mac& to) {
    if (from == nullptr) return false;
    std::memcpy(to.data(), from, to.size());
    return true;
}

// Returns 1 when search reports success. It returns 0 when not initialised, when search fails, or
// when an exception escapes. A null callback still runs the full search and simply drops every
// answer.
int searchWith(discovery::Dialect dialect, int waitMs, VISTREK_DeviceFound onDeviceFound) {
    if (!g_running) return 0;
    return guarded(0, [&] {
        return discovery::search(dialect, waitMs,
                                 [&](const discovery::FoundDevice& d) {
                                     if (onDeviceFound == nullptr) return;
                                     // The texts point into a FoundDevice that lives only for this
                                     // callback, so the callback must copy any text it keeps.
                                     onDeviceFound(d.deviceType, d.serverName.c_str(), d.ip.c_str(),
                                                   d.mac.data(), d.webPort, d.dataPort,
                                                   d.netmask.c_str(), d.gateway.c_str(),
                                                   d.multicastIp.c_str(), d.dns.c_str(),
                                                   d.multicastPort, d.channelCount);
                                 })
                   ? 1
                   : 0;
    });
}

}  // namespace

extern "C" {

int VISTREK_Init(void) {
    // Init and Cleanup only flip the flag and always succeed. They keep no count, so one Cleanup
    // disables the library however many Inits came before it.
    g_running = true;
    return 1;
}

int VISTREK_Cleanup(void) {
    g_running = false;
    return 1;
}

int VISTREK_Searchcam(int waitMs, VISTREK_DeviceFound onDeviceFound, int /*reserved*/) {
    return searchWith(discovery::Dialect::Current, waitMs, onDeviceFound);
}

int VISTREK_Searchcam_old(int waitMs, VISTREK_DeviceFound onDeviceFound, int /*reserved*/) {
    return searchWith(discovery::Dialect::Older, waitMs, onDeviceFound);
}

int VISTREK_ModifyNetParam(const uint8_t* mac, const char* serverName, const char* ip,
                           const char* netmask, const char* gateway, const char* multicastIp,
                           const char* dns, uint16_t webPort, uint16_t dataPort,
                           uint16_t multicastPort, int /*reserved*/) {
    if (!g_running) return 0;
    wire::NetParams params;
    if (!copyMac(mac, params.mac)) return 0;
    const std::string name = textOrEmpty(serverName);
    // All five addresses are parsed before any is checked: ip and netmask with the strict parser,
    // gateway, multicast and DNS with the optional one.
    auto parsedIp = wire::parseIpv4(textOrEmpty(ip));
    auto parsedMask = wire::parseIpv4(textOrEmpty(netmask));
    auto parsedGateway = wire::parseOptionalIpv4(textOrEmpty(gateway));
    auto parsedMulticast = wire::parseOptionalIpv4(textOrEmpty(multicastIp));
    auto parsedDns = wire::parseOptionalIpv4(textOrEmpty(dns));
    // A name the device cannot hold whole is refused rather than cut.
    if (name.size() > 39 || !parsedIp || !parsedMask || !parsedGateway || !parsedMulticast ||
        !parsedDns)
        return 0;
    params.serverName = name;
    params.ip = *parsedIp;
    params.netmask = *parsedMask;
    params.gateway = *parsedGateway;
    params.multicastIp = *parsedMulticast;
    params.dns = *parsedDns;
    // Ports are copied as given; no value, 0 included, is refused here.
    params.webPort = webPort;
    params.dataPort = dataPort;
    params.multicastPort = multicastPort;
    // Only the network exchange is guarded; a refused argument above returns 0 directly.
    return guarded(0, [&] { return discovery::modifyNetParams(params) ? 1 : 0; });
}

int VISTREK_Restart(const uint8_t* mac, int /*reserved*/) {
    if (!g_running) return 0;
    wire::Mac target;
    if (!copyMac(mac, target)) return 0;
    return guarded(0, [&] { return discovery::restartDevice(target) ? 1 : 0; });
}

int VISTREK_DetectBadPoints(const char* ip, uint16_t* badPointCount, uint16_t* minAllowed,
                            uint16_t* maxAllowed) {
    if (!g_running) return discovery::kDetectNotInitialised;
    auto address = wire::parseIpv4(textOrEmpty(ip));
    if (!address) return discovery::kDetectBadAddress;
    // The pointed-to values are the requested bounds going in; a null pointer sends 0 for that
    // bound.
    const wire::DetectRange range{minAllowed ? *minAllowed : std::uint16_t{0},
                                  maxAllowed ? *maxAllowed : std::uint16_t{0}};
    // An exception is reported as the timeout code, so the caller still gets one of the named
    // error codes.
    return guarded(discovery::kDetectTimedOut, [&] {
        const discovery::DetectAnswer answer =
            discovery::detectBadPoints(*address, range, g_running);
        // Outputs are written only for a measurement. On any error the caller's bounds stay as
        // they were and badPointCount stays untouched.
        if (answer.result > 0) {
            if (badPointCount) *badPointCount = answer.outcome.badPointCount;
            if (minAllowed) *minAllowed = answer.outcome.minimum;
            if (maxAllowed) *maxAllowed = answer.outcome.maximum;
        }
        return answer.result;
    });
}

const char* VISTREK_ErrorText(int code) {
    switch (code) {
        case VISTREK_DETECT_TIMED_OUT: return "no answer from the device in time";
        case VISTREK_DETECT_BAD_ADDRESS: return "invalid IP address";
        case VISTREK_DETECT_NOT_INITIALISED: return "library not initialised";
    }
    // For any code not listed above, a positive one means a measurement. Zero or a negative one is
    // the device's own result, passed through by detectBadPoints.
    return code > 0 ? "measured" : "error reported by the device";
}

}  // extern "C"
