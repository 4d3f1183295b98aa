// The program's view of the two device libraries. The program only talks to
// these interfaces, so tests can hand it recording fakes and the real build
// binds whatever libvistrek/libnetclient lie beside the executable.
#pragma once

#include <memory>
#include <string>

#include "netclient.h"
#include "vistrek.h"

namespace vistrek {

class DiscoveryApi {
public:
    virtual ~DiscoveryApi() = default;
    virtual int Init() = 0;
    virtual int Cleanup() = 0;
    virtual int Searchcam(int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved) = 0;
    virtual int SearchcamOld(int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved) = 0;
    virtual int ModifyNetParam(const uint8_t* mac, const char* serverName, const char* ip,
                               const char* netmask, const char* gateway, const char* multicastIp,
                               const char* dns, uint16_t webPort, uint16_t dataPort,
                               uint16_t multicastPort, int reserved) = 0;
    virtual int Restart(const uint8_t* mac, int reserved) = 0;
    virtual int DetectBadPoints(const char* ip, uint16_t* badPointCount, uint16_t* minAllowed,
                                uint16_t* maxAllowed) = 0;
};

class NetClientApi {
public:
    virtual ~NetClientApi() = default;
    virtual int ClientInit(unsigned int message, void* window, int r1, int r2, int r3) = 0;
    virtual int ClientExit() = 0;
    virtual int GetVersion(const char* name, const char* ip, const char* user,
                           const char* password, VersionRecord* version, uint16_t port) = 0;
    virtual int GetWebVersion(const char* name, const char* ip, const char* user,
                              const char* password, WebVersionRecord* version, uint16_t port) = 0;
    virtual int SyncTime(const char* name, const char* ip, const char* user, const char* password,
                         const ClockReading* clock, uint16_t port) = 0;
    virtual int RestoreDefault(const char* name, const char* ip, const char* user,
                               const char* password, uint16_t port) = 0;
    virtual int GetChannelCount(const char* name, const char* ip, uint32_t* count,
                                int32_t* unused1, int32_t* unused2, uint16_t port) = 0;
    virtual int GetConnectIpEx(const char* name, const char* ip, const char* user,
                               const char* password, ConnectIpTableEx* table, uint16_t port) = 0;
    virtual int GetConnectIp(const char* name, const char* ip, const char* user,
                             const char* password, ConnectIpTable* table, uint16_t port) = 0;
    virtual int RomUpgradeStart(const char* name, const char* ip, const char* user,
                                const char* password, int port, const char* romPath) = 0;
    virtual int RomUpgradeState() = 0;
    virtual int ItmUpgradeStart(const char* ip, const char* user, const char* password,
                                const char* itmPath, TELAV_Event event, int port,
                                int reserved) = 0;
    virtual int ItmUpgradeResult(int handle) = 0;
};

struct DeviceLibraries {
    std::unique_ptr<DiscoveryApi> discovery;
    std::unique_ptr<NetClientApi> netClient;
    // What each library says it is; "unknown" for a build without the call.
    std::string discoveryVersion;
    std::string netClientVersion;
};

// Outcome of binding: the libraries, or a message naming what is missing.
struct BindResult {
    DeviceLibraries libraries;
    std::string error;
    bool ok() const { return error.empty(); }
};

// File names of the two libraries on this platform.
const char* DiscoveryLibraryFileName();
const char* NetClientLibraryFileName();

// Loads both libraries from `folder` and binds every operation by name.
BindResult BindDeviceLibraries(const std::string& folder);

// The lines --version prints about the libraries in `folder`: each file with
// its version, or why they cannot be bound. False in the second case.
bool DescribeDeviceLibraries(const std::string& folder, std::string& text);

}  // namespace vistrek
