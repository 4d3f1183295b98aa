// Recording fakes of both device libraries: every call lands in one shared
// log as text, in order, and results come from scripts.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "DeviceLibraries.h"

namespace vistrek::testing {

using CallLog = std::vector<std::string>;

struct FakeDevice {
    int deviceType = 1;
    std::string serverName = "camera";
    std::string ip = "192.168.1.10";
    std::array<uint8_t, 6> mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    int webPort = 80;
    int dataPort = 5000;
    std::string netmask = "255.255.255.0";
    std::string gateway = "192.168.1.1";
    std::string multicastIp = "234.5.6.7";
    std::string dns = "192.168.1.1";
    int multicastPort = 6000;
    int channelCount = 4;
};

// Takes the next scripted result, or the fallback once the script is used up.
int NextResult(std::deque<int>& script, int fallback);

class RecordingDiscovery final : public DiscoveryApi {
public:
    explicit RecordingDiscovery(CallLog& log) : log_(log) {}

    std::vector<FakeDevice> currentAnswers;  // delivered by Searchcam
    std::vector<FakeDevice> olderAnswers;    // delivered by SearchcamOld
    int searchResult = 1;
    int searchOldResult = 1;
    std::deque<int> modifyResults;
    std::deque<int> restartResults;
    // Runs inside a search after every answer, on the searching thread.
    std::function<void()> duringSearch;

    int Init() override;
    int Cleanup() override;
    int Searchcam(int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved) override;
    int SearchcamOld(int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved) override;
    int ModifyNetParam(const uint8_t* mac, const char* serverName, const char* ip,
                       const char* netmask, const char* gateway, const char* multicastIp,
                       const char* dns, uint16_t webPort, uint16_t dataPort, uint16_t multicastPort,
                       int reserved) override;
    int Restart(const uint8_t* mac, int reserved) override;
    int DetectBadPoints(const char* ip, uint16_t* count, uint16_t* minAllowed,
                        uint16_t* maxAllowed) override;

private:
    int Deliver(const char* name, const std::vector<FakeDevice>& answers, int waitMs,
                VISTREK_DeviceFound onDeviceFound, int reserved, int result);
    CallLog& log_;
};

class RecordingNetClient final : public NetClientApi {
public:
    explicit RecordingNetClient(CallLog& log) : log_(log) {}

    std::deque<int> restoreResults;
    void* lastWindow = nullptr;
    // What the read calls hand back, and their results.
    VersionRecord version{};
    int versionResult = 1;
    WebVersionRecord webVersion{};
    int webVersionResult = 1;
    std::deque<int> syncResults;
    std::vector<ClockReading> syncedClocks;
    uint32_t channelCount = 1;
    int channelCountResult = 1;
    ConnectIpTableEx connectIpEx{};
    int connectIpExResult = 1;
    ConnectIpTable connectIp{};
    int connectIpResult = 1;

    int ClientInit(unsigned int message, void* window, int r1, int r2, int r3) override;
    int ClientExit() override;
    int GetVersion(const char* name, const char* ip, const char* user, const char* password,
                   VersionRecord* version, uint16_t port) override;
    int GetWebVersion(const char* name, const char* ip, const char* user, const char* password,
                      WebVersionRecord* version, uint16_t port) override;
    int SyncTime(const char* name, const char* ip, const char* user, const char* password,
                 const ClockReading* clock, uint16_t port) override;
    int RestoreDefault(const char* name, const char* ip, const char* user, const char* password,
                       uint16_t port) override;
    int GetChannelCount(const char* name, const char* ip, uint32_t* count, int32_t* unused1,
                        int32_t* unused2, uint16_t port) override;
    int GetConnectIpEx(const char* name, const char* ip, const char* user, const char* password,
                       ConnectIpTableEx* table, uint16_t port) override;
    int GetConnectIp(const char* name, const char* ip, const char* user, const char* password,
                     ConnectIpTable* table, uint16_t port) override;
    int RomUpgradeStart(const char* name, const char* ip, const char* user, const char* password,
                        int port, const char* romPath) override;
    int RomUpgradeState() override;
    int ItmUpgradeStart(const char* ip, const char* user, const char* password, const char* itmPath,
                        TELAV_Event event, int port, int reserved) override;
    int ItmUpgradeResult(int handle) override;

private:
    CallLog& log_;
};

// "00-11-22-33-44-55"
std::string MacText(const uint8_t* mac);

}  // namespace vistrek::testing
