// Recording fakes of both device libraries: every call lands in one shared
// log as text, in order, and results come from scripts. Worker threads may
// call them at the same time as the test's thread.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceLibraries.h"

namespace vistrek::testing {

// The calls in the order they came, "NAME(arg,arg,...)" each, from any thread.
class CallLog {
public:
    CallLog() = default;
    CallLog(std::initializer_list<std::string> entries) : entries_(entries) {}

    void Add(std::string entry);
    std::vector<std::string> Entries() const;
    // How many entries begin with `prefix`.
    int Count(const std::string& prefix) const;

    // Read as the list it is.
    bool empty() const { return Entries().empty(); }
    std::size_t size() const { return Entries().size(); }
    std::string front() const { return Entries().at(0); }
    std::string back() const { return Entries().at(size() - 1); }
    void clear();

    friend bool operator==(const CallLog& a, const CallLog& b)
    {
        return a.Entries() == b.Entries();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Shows the entries when an expectation fails.
void PrintTo(const CallLog& log, std::ostream* out);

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

// The methods are those of the libraries' function lists.
#define DEVLIB_FUNCTION(ret, name, method, params, args) ret method params override;
#define DEVLIB_NEWER_FUNCTION(ret, name, method, params, args, fallback) ret method params override;
#define DEVLIB_UNBOUND_FUNCTION(ret, name, params)

// Scripts are set before the calls they answer are made.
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
    // Runs the detection: sets the counters and returns the result.
    std::function<int(uint16_t& count, uint16_t& minAllowed, uint16_t& maxAllowed)> detect =
        [](uint16_t&, uint16_t&, uint16_t&) { return 1; };

#include "vistrek_functions.inc"

private:
    int Deliver(const char* name, const std::vector<FakeDevice>& answers, int waitMs,
                VISTREK_DeviceFound onDeviceFound, int reserved, int result);
    CallLog& log_;
    std::mutex mutex_;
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
    // Per device, the versions both version calls answer with, one per call
    // (the program version for GetVersion, the web version for
    // GetWebVersion); an empty text is a call that fails. The last one
    // repeats. Devices not here get the records above.
    std::map<std::string, std::deque<std::string>> deviceVersions;
    // Runs inside each version call of a scripted device, before it answers.
    std::function<void()> duringVersionCall = [] {};
    std::deque<int> syncResults;
    std::vector<ClockReading> syncedClocks;
    uint32_t channelCount = 1;
    int channelCountResult = 1;
    ConnectIpTableEx connectIpEx{};
    int connectIpExResult = 1;
    ConnectIpTable connectIp{};
    int connectIpResult = 1;
    // Password changes refused, by IP, with the cause LastError then reports
    // on the calling thread; the others succeed.
    std::map<std::string, int> passwordCauses;
    // Device clocks GetTime reads, by IP; a device without one fails with
    // TELAV_ROM_LINK_FAILED.
    std::map<std::string, ClockReading> deviceClocks;
    // Why the last call failed, as LastError reports it, and the texts
    // ErrorText gives ("unknown code" for the others). A password change or
    // clock read on the asking thread overrides it.
    int lastError = 0;
    std::map<int, std::string> errorTexts;

    // ROM states per device, polled in order; the last one repeats (0 when
    // none is given).
    std::map<std::string, std::deque<int>> romStates;
    // While set for a device, its ROM state stays 1.
    std::function<bool(const std::string& ip)> holdRom = [](const std::string&) { return false; };
    // Runs inside each RomUpgradeStart.
    std::function<void(const std::string& ip)> onRomStart = [](const std::string&) {};
    std::map<std::string, int> itmResults;  // 0 unless given

#include "netclient_functions.inc"

    int ItmStarted() const;
    // Ends the ITM upgrades of this device, as the library does: one signal.
    void FinishItm(const std::string& ip);

private:
    // Under mutex_.
    std::optional<std::string> NextDeviceVersion(const char* ip);

    CallLog& log_;
    mutable std::mutex mutex_;
    std::string romDevice_;
    // Each ITM upgrade started: its device and event; the handle is 100 + index.
    std::vector<std::pair<std::string, TELAV_Event>> itmUpgrades_;
};

#undef DEVLIB_FUNCTION
#undef DEVLIB_NEWER_FUNCTION
#undef DEVLIB_UNBOUND_FUNCTION

// "00-11-22-33-44-55"
std::string MacText(const uint8_t* mac);

}  // namespace vistrek::testing
