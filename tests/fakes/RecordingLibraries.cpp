#include "RecordingLibraries.h"

#include <cstdio>

namespace vistrek::testing {
namespace {

std::string Join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text;
}

std::string Call(const char* name, std::initializer_list<std::string> args)
{
    return std::string(name) + "(" + Join(args) + ")";
}

std::string Str(const char* text)
{
    return text ? text : "<null>";
}

}  // namespace

int NextResult(std::deque<int>& script, int fallback)
{
    if (script.empty())
        return fallback;
    const int result = script.front();
    script.pop_front();
    return result;
}

std::string MacText(const uint8_t* mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

int RecordingDiscovery::Init()
{
    log_.push_back("VISTREK_Init()");
    return 1;
}

int RecordingDiscovery::Cleanup()
{
    log_.push_back("VISTREK_Cleanup()");
    return 1;
}

int RecordingDiscovery::Deliver(const char* name, const std::vector<FakeDevice>& answers,
                                int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved,
                                int result)
{
    log_.push_back(Call(name, {std::to_string(waitMs), onDeviceFound ? "callback" : "<null>",
                               std::to_string(reserved)}));
    for (const FakeDevice& d : answers) {
        onDeviceFound(d.deviceType, d.serverName.c_str(), d.ip.c_str(), d.mac.data(), d.webPort,
                      d.dataPort, d.netmask.c_str(), d.gateway.c_str(), d.multicastIp.c_str(),
                      d.dns.c_str(), d.multicastPort, d.channelCount);
        if (duringSearch)
            duringSearch();
    }
    return result;
}

int RecordingDiscovery::Searchcam(int waitMs, VISTREK_DeviceFound cb, int reserved)
{
    return Deliver("VISTREK_Searchcam", currentAnswers, waitMs, cb, reserved, searchResult);
}

int RecordingDiscovery::SearchcamOld(int waitMs, VISTREK_DeviceFound cb, int reserved)
{
    return Deliver("VISTREK_Searchcam_old", olderAnswers, waitMs, cb, reserved, searchOldResult);
}

int RecordingDiscovery::ModifyNetParam(const uint8_t* mac, const char* serverName, const char* ip,
                                       const char* netmask, const char* gateway,
                                       const char* multicastIp, const char* dns, uint16_t webPort,
                                       uint16_t dataPort, uint16_t multicastPort, int reserved)
{
    log_.push_back(
        Call("VISTREK_ModifyNetParam",
             {MacText(mac), Str(serverName), Str(ip), Str(netmask), Str(gateway), Str(multicastIp),
              Str(dns), std::to_string(webPort), std::to_string(dataPort),
              std::to_string(multicastPort), std::to_string(reserved)}));
    return NextResult(modifyResults, 1);
}

int RecordingDiscovery::Restart(const uint8_t* mac, int reserved)
{
    log_.push_back(Call("VISTREK_Restart", {MacText(mac), std::to_string(reserved)}));
    return NextResult(restartResults, 1);
}

int RecordingDiscovery::DetectBadPoints(const char* ip, uint16_t* count, uint16_t* minAllowed,
                                        uint16_t* maxAllowed)
{
    log_.push_back(Call("VISTREK_DetectBadPoints",
                        {Str(ip), std::to_string(*count), std::to_string(*minAllowed),
                         std::to_string(*maxAllowed)}));
    return 1;
}

int RecordingNetClient::ClientInit(unsigned int message, void* window, int r1, int r2, int r3)
{
    lastWindow = window;
    log_.push_back(
        Call("TELAV_ClientInit", {std::to_string(message), window ? "window" : "<null>",
                                  std::to_string(r1), std::to_string(r2), std::to_string(r3)}));
    return 1;
}

int RecordingNetClient::ClientExit()
{
    log_.push_back("TELAV_ClientExit()");
    return 1;
}

int RecordingNetClient::GetVersion(const char* name, const char* ip, const char* user,
                                   const char* password, VersionRecord* record, uint16_t port)
{
    log_.push_back(Call("TELAV_ClientGetVersion",
                        {Str(name), Str(ip), Str(user), Str(password), std::to_string(port)}));
    if (versionResult)
        *record = version;
    return versionResult;
}

int RecordingNetClient::GetWebVersion(const char* name, const char* ip, const char* user,
                                      const char* password, WebVersionRecord* record, uint16_t port)
{
    log_.push_back(Call("TELAV_ClientGetWebVersion",
                        {Str(name), Str(ip), Str(user), Str(password), std::to_string(port)}));
    if (webVersionResult)
        *record = webVersion;
    return webVersionResult;
}

int RecordingNetClient::SyncTime(const char* name, const char* ip, const char* user,
                                 const char* password, const ClockReading* clock, uint16_t port)
{
    log_.push_back(Call("TELAV_ClientSyncTime",
                        {Str(name), Str(ip), Str(user), Str(password), std::to_string(port)}));
    syncedClocks.push_back(clock ? *clock : ClockReading{});
    return NextResult(syncResults, 1);
}

int RecordingNetClient::RestoreDefault(const char* name, const char* ip, const char* user,
                                       const char* password, uint16_t port)
{
    log_.push_back(Call("TELAV_ClientRestoreDefault",
                        {Str(name), Str(ip), Str(user), Str(password), std::to_string(port)}));
    return NextResult(restoreResults, 1);
}

int RecordingNetClient::GetChannelCount(const char* name, const char* ip, uint32_t* count, int32_t*,
                                        int32_t*, uint16_t port)
{
    log_.push_back(Call("TELAV_ClientGetChannelCount", {Str(name), Str(ip), std::to_string(port)}));
    *count = channelCount;
    return channelCountResult;
}

int RecordingNetClient::GetConnectIpEx(const char* name, const char* ip, const char* user,
                                       const char* password, ConnectIpTableEx* table, uint16_t port)
{
    log_.push_back(Call("TELAV_ClientGetConnectIPEX",
                        {Str(name), Str(ip), Str(user), Str(password), std::to_string(port)}));
    if (connectIpExResult)
        *table = connectIpEx;
    return connectIpExResult;
}

int RecordingNetClient::GetConnectIp(const char* name, const char* ip, const char* user,
                                     const char* password, ConnectIpTable* table, uint16_t port)
{
    log_.push_back(Call("TELAV_ClientGetConnectIP",
                        {Str(name), Str(ip), Str(user), Str(password), std::to_string(port)}));
    if (connectIpResult)
        *table = connectIp;
    return connectIpResult;
}

int RecordingNetClient::RomUpgradeStart(const char* name, const char* ip, const char* user,
                                        const char* password, int port, const char* romPath)
{
    log_.push_back(
        Call("TELAV_ClientRomUpgradeStart",
             {Str(name), Str(ip), Str(user), Str(password), std::to_string(port), Str(romPath)}));
    return 1;
}

int RecordingNetClient::RomUpgradeState()
{
    log_.push_back("TELAV_ClientRomUpgradeState()");
    return 0;
}

int RecordingNetClient::ItmUpgradeStart(const char* ip, const char* user, const char* password,
                                        const char* itmPath, TELAV_Event, int port, int reserved)
{
    log_.push_back(
        Call("TELAV_ClientItmUpgradeStart", {Str(ip), Str(user), Str(password), Str(itmPath),
                                             std::to_string(port), std::to_string(reserved)}));
    return 1;
}

int RecordingNetClient::ItmUpgradeResult(int handle)
{
    log_.push_back(Call("TELAV_ClientItmUpgradeResult", {std::to_string(handle)}));
    return 0;
}

}  // namespace vistrek::testing
