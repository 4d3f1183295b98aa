/*
 * Records each call to the fake discovery and net-client libraries as one text entry,
 * "NAME(arg,...)", in the shared CallLog, then answers from scripts the test set up beforehand.
 * The log has its own lock, and each fake guards its scripts with its own mutex, so worker threads
 * and the test's thread can call at once. Plain result queues are consumed front-first through
 * NextResult, while per-device version and ROM-state scripts keep their last entry so it repeats.
 * A password change or clock read stores a thread-local cause, which LastError prefers over the
 * fixed lastError on that thread.
 */
#include "RecordingLibraries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <ostream>

#include "DeviceRecordText.h"

namespace vistrek::testing {
namespace {

std::string Join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text;
}

// Formats one log entry with comma-joined arguments and no spaces, e.g. Call("VISTREK_Restart",
// {"00-11-22-33-44-55", "0"}) gives "VISTREK_Restart(00-11-22-33-44-55,0)"; with no arguments the
// parentheses stay, as in "VISTREK_Init()".
std::string Call(const char* name, std::initializer_list<std::string> args = {})
{
    return std::string(name) + "(" + Join(args) + ")";
}

// Null C strings are logged as "<null>", so an entry can be built from any pointer; the same text
// is the key when the per-IP scripts are looked up.
std::string Str(const char* text)
{
    return text ? text : "<null>";
}

// The cause of the calling thread's last password change or clock read,
// kept per thread as the library keeps it.
thread_local std::optional<int> threadCause;

// The call of a one-shot command that logs in: name, ip, account and port.
std::string LoginCall(const char* function, const char* name, const char* ip, const char* user,
                      const char* password, uint16_t port)
{
    return Call(function, {Str(name), Str(ip), Str(user), Str(password), std::to_string(port)});
}

}  // namespace

// Appends under the log's mutex, so entries from concurrent threads keep the order in which each
// thread took the lock.
void CallLog::Add(std::string entry)
{
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

// Returns a copy taken under the lock; the list-like helpers in the header each build on such a
// copy, so each of them sees one consistent snapshot.
std::vector<std::string> CallLog::Entries() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

// rfind(prefix, 0) matches only at position 0, so this counts entries that start with the prefix.
// E.g. with "VISTREK_Init()" and "VISTREK_Restart(...)" logged, the prefix "VISTREK_" gives 2. It
// works on a snapshot, so no lock is held while counting.
int CallLog::Count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& entry : Entries())
        n += entry.rfind(prefix, 0) == 0;
    return n;
}

void CallLog::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// GoogleTest finds this overload by argument-dependent lookup and prints a CallLog in a failed
// expectation as its vector of entries.
void PrintTo(const CallLog& log, std::ostream* out)
{
    *out << ::testing::PrintToString(log.Entries());
}

// Does not lock; each caller holds its fake's mutex around it. E.g. the script {0, 1} with
// fallback 1 answers 0, then 1, then 1 for every later call.
int NextResult(std::deque<int>& script, int fallback)
{
    if (script.empty())
        return fallback;
    const int result = script.front();
    script.pop_front();
    return result;
}

// Reads exactly six bytes from mac; the 17 characters plus the terminator fill the 18-byte buffer.
// E.g. {0, 0x56, 0x54, 0, 0, 3} gives "00-56-54-00-00-03".
std::string MacText(const uint8_t* mac)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

int RecordingDiscovery::Init()
{
    log_.Add(Call("VISTREK_Init"));
    return 1;
}

int RecordingDiscovery::Cleanup()
{
    log_.Add(Call("VISTREK_Cleanup"));
    return 1;
}

// The answers are delivered without the lock: a callback may wait for the
// test's thread, which may call in meanwhile.
int RecordingDiscovery::Deliver(const char* name, const std::vector<FakeDevice>& answers,
                                int waitMs, VISTREK_DeviceFound onDeviceFound, int reserved,
                                int result)
{
    // The entry holds the wait, whether a callback was given and the reserved value.
    log_.Add(Call(name, {std::to_string(waitMs), onDeviceFound ? "callback" : "<null>",
                         std::to_string(reserved)}));
    // Each answer goes to the callback in list order, and duringSearch runs after each one, so a
    // test can act between answers on the searching thread.
    for (const FakeDevice& d : answers) {
        onDeviceFound(d.deviceType, d.serverName.c_str(), d.ip.c_str(), d.mac.data(), d.webPort,
                      d.dataPort, d.netmask.c_str(), d.gateway.c_str(), d.multicastIp.c_str(),
                      d.dns.c_str(), d.multicastPort, d.channelCount);
        if (duringSearch)
            duringSearch();
    }
    // The scripted result is returned once every answer has been delivered, however many there
    // were.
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
    // All eleven arguments are logged, the MAC as text, so a test can compare the whole entry; the
    // result comes from modifyResults, then 1 once that queue is used up.
    log_.Add(Call("VISTREK_ModifyNetParam",
                  {MacText(mac), Str(serverName), Str(ip), Str(netmask), Str(gateway),
                   Str(multicastIp), Str(dns), std::to_string(webPort), std::to_string(dataPort),
                   std::to_string(multicastPort), std::to_string(reserved)}));
    std::lock_guard lock(mutex_);
    return NextResult(modifyResults, 1);
}

int RecordingDiscovery::Restart(const uint8_t* mac, int reserved)
{
    // Results come from restartResults in order, then 1.
    log_.Add(Call("VISTREK_Restart", {MacText(mac), std::to_string(reserved)}));
    std::lock_guard lock(mutex_);
    return NextResult(restartResults, 1);
}

// The detection runs without the lock: a test may hold it back.
int RecordingDiscovery::DetectBadPoints(const char* ip, uint16_t* count, uint16_t* minAllowed,
                                        uint16_t* maxAllowed)
{
    log_.Add(Call("VISTREK_DetectBadPoints",
                  {Str(ip), std::to_string(*count), std::to_string(*minAllowed),
                   std::to_string(*maxAllowed)}));
    return detect(*count, *minAllowed, *maxAllowed);
}

// Every code gets the same fixed text, so tests can match the message without scripting texts.
const char* RecordingDiscovery::ErrorText(int code)
{
    log_.Add(Call("VISTREK_ErrorText", {std::to_string(code)}));
    return "error reported by the device";
}

const char* RecordingDiscovery::LibraryVersion()
{
    log_.Add(Call("VISTREK_LibraryVersion"));
    return "fake";
}

int RecordingNetClient::ClientInit(unsigned int message, void* window, int r1, int r2, int r3)
{
    // The window is logged only as "window" or "<null>", never as an address, so entries stay the
    // same from run to run; lastWindow keeps the pointer itself for tests to compare.
    log_.Add(
        Call("TELAV_ClientInit", {std::to_string(message), window ? "window" : "<null>",
                                  std::to_string(r1), std::to_string(r2), std::to_string(r3)}));
    std::lock_guard lock(mutex_);
    lastWindow = window;
    return 1;
}

int RecordingNetClient::ClientExit()
{
    log_.Add(Call("TELAV_ClientExit"));
    return 1;
}

// Gives nullopt for a device without a script or with an empty queue, and the caller then falls
// back to its fixed record. Otherwise duringVersionCall runs first, still under the caller's lock,
// and the front is popped only when another entry follows, so the last one repeats. E.g. {"1.0",
// "2.0"} answers "1.0", "2.0", "2.0", and so on. A null ip is looked up as the empty string.
std::optional<std::string> RecordingNetClient::NextDeviceVersion(const char* ip)
{
    const auto found = deviceVersions.find(ip ? ip : "");
    if (found == deviceVersions.end() || found->second.empty())
        return std::nullopt;
    duringVersionCall();
    std::deque<std::string>& script = found->second;
    std::string next = script.front();
    if (script.size() > 1)
        script.pop_front();
    return next;
}

int RecordingNetClient::GetVersion(const char* name, const char* ip, const char* user,
                                   const char* password, VersionRecord* record, uint16_t port)
{
    log_.Add(LoginCall("TELAV_ClientGetVersion", name, ip, user, password, port));
    std::lock_guard lock(mutex_);
    // A scripted empty text fails with 0 and leaves the record untouched; a scripted version
    // clears the record and fills only programVersion.
    if (const std::optional<std::string> scripted = NextDeviceVersion(ip)) {
        if (scripted->empty())
            return 0;
        *record = VersionRecord{};
        CopyText(record->programVersion, scripted->c_str());
        return 1;
    }
    // Unscripted devices get the fixed record, copied out only when versionResult is nonzero.
    if (versionResult)
        *record = version;
    return versionResult;
}

int RecordingNetClient::GetWebVersion(const char* name, const char* ip, const char* user,
                                      const char* password, WebVersionRecord* record, uint16_t port)
{
    log_.Add(LoginCall("TELAV_ClientGetWebVersion", name, ip, user, password, port));
    std::lock_guard lock(mutex_);
    // Shares the per-device queue with GetVersion, so alternating version calls on one device each
    // take the next entry; a scripted text fills only webVersion.
    if (const std::optional<std::string> scripted = NextDeviceVersion(ip)) {
        if (scripted->empty())
            return 0;
        *record = WebVersionRecord{};
        CopyText(record->webVersion, scripted->c_str());
        return 1;
    }
    if (webVersionResult)
        *record = webVersion;
    return webVersionResult;
}

int RecordingNetClient::SyncTime(const char* name, const char* ip, const char* user,
                                 const char* password, const ClockReading* clock, uint16_t port)
{
    log_.Add(LoginCall("TELAV_ClientSyncTime", name, ip, user, password, port));
    std::lock_guard lock(mutex_);
    // Each clock sent is kept in call order, a value-initialised reading for a null pointer, so a
    // test can check the time each device was given in turn; results come from syncResults, then
    // 1.
    syncedClocks.push_back(clock ? *clock : ClockReading{});
    return NextResult(syncResults, 1);
}

int RecordingNetClient::SetPassword(const char* name, const char* ip, const char* user,
                                    const char* password, const char* newPassword, uint16_t port)
{
    log_.Add(Call("TELAV_ClientSetPassword", {Str(name), Str(ip), Str(user), Str(password),
                                              Str(newPassword), std::to_string(port)}));
    std::lock_guard lock(mutex_);
    // An IP listed in passwordCauses takes that cause and any other takes TELAV_ROM_DONE. The
    // cause is stored per thread, so LastError on this thread reports it even while other threads
    // change passwords. The call returns 1 exactly when the cause is TELAV_ROM_DONE.
    const auto refused = passwordCauses.find(Str(ip));
    threadCause = refused == passwordCauses.end() ? TELAV_ROM_DONE : refused->second;
    return *threadCause == TELAV_ROM_DONE ? 1 : 0;
}

int RecordingNetClient::GetTime(const char* name, const char* ip, const char* user,
                                const char* password, ClockReading* clock, uint16_t port)
{
    log_.Add(LoginCall("TELAV_ClientGetTime", name, ip, user, password, port));
    std::lock_guard lock(mutex_);
    // A device in deviceClocks has its reading copied out with the cause TELAV_ROM_DONE; any other
    // fails with TELAV_ROM_LINK_FAILED, kept for LastError on this thread, and the clock is not
    // written.
    const auto reading = deviceClocks.find(Str(ip));
    threadCause = reading == deviceClocks.end() ? TELAV_ROM_LINK_FAILED : TELAV_ROM_DONE;
    if (reading != deviceClocks.end())
        *clock = reading->second;
    return *threadCause == TELAV_ROM_DONE ? 1 : 0;
}

int RecordingNetClient::RestoreDefault(const char* name, const char* ip, const char* user,
                                       const char* password, uint16_t port)
{
    log_.Add(LoginCall("TELAV_ClientRestoreDefault", name, ip, user, password, port));
    std::lock_guard lock(mutex_);
    // Results come from restoreResults in order, then 1.
    return NextResult(restoreResults, 1);
}

int RecordingNetClient::GetChannelCount(const char* name, const char* ip, uint32_t* count, int32_t*,
                                        int32_t*, uint16_t port)
{
    // Only name, ip and port are logged. The two int32_t outputs are left unwritten, and the count
    // is written whatever channelCountResult holds.
    log_.Add(Call("TELAV_ClientGetChannelCount", {Str(name), Str(ip), std::to_string(port)}));
    std::lock_guard lock(mutex_);
    *count = channelCount;
    return channelCountResult;
}

int RecordingNetClient::GetConnectIpEx(const char* name, const char* ip, const char* user,
                                       const char* password, ConnectIpTableEx* table, uint16_t port)
{
    log_.Add(LoginCall("TELAV_ClientGetConnectIPEX", name, ip, user, password, port));
    std::lock_guard lock(mutex_);
    // The table is copied out only when the scripted result is nonzero, so a failed read leaves
    // the caller's buffer as it was.
    if (connectIpExResult)
        *table = connectIpEx;
    return connectIpExResult;
}

int RecordingNetClient::GetConnectIp(const char* name, const char* ip, const char* user,
                                     const char* password, ConnectIpTable* table, uint16_t port)
{
    log_.Add(LoginCall("TELAV_ClientGetConnectIP", name, ip, user, password, port));
    std::lock_guard lock(mutex_);
    // As with the extended table: copied out only on a nonzero result.
    if (connectIpResult)
        *table = connectIp;
    return connectIpResult;
}

int RecordingNetClient::RomUpgradeStart(const char* name, const char* ip, const char* user,
                                        const char* password, int port, const char* romPath)
{
    log_.Add(Call("TELAV_ClientRomUpgradeStart", {Str(name), Str(ip), Str(user), Str(password),
                                                  std::to_string(port), Str(romPath)}));
    // onRomStart runs before the lock is taken, so it may call other methods of this fake.
    // Afterwards romDevice_ names this IP, the one device whose states RomUpgradeState reports; a
    // later start moves every later poll to the new device.
    onRomStart(Str(ip));
    std::lock_guard lock(mutex_);
    romDevice_ = Str(ip);
    return 1;
}

// The device is read under the lock and holdRom runs without it, so a hold predicate may wait on
// the test. While it holds, the state is TELAV_ROM_RUNNING. Otherwise the device's queue steps
// like the version scripts: the last state repeats, and an empty or missing queue gives
// TELAV_ROM_DONE. E.g. {TELAV_ROM_RUNNING, TELAV_ROM_DONE} polls as running once, then done on
// every later poll. Before any start the device is the empty string.
int RecordingNetClient::RomUpgradeState()
{
    std::string device;
    {
        std::lock_guard lock(mutex_);
        device = romDevice_;
    }
    log_.Add(Call("TELAV_ClientRomUpgradeState"));
    if (holdRom(device))
        return TELAV_ROM_RUNNING;
    std::lock_guard lock(mutex_);
    std::deque<int>& states = romStates[device];
    if (states.empty())
        return TELAV_ROM_DONE;
    const int state = states.front();
    if (states.size() > 1)
        states.pop_front();
    return state;
}

int RecordingNetClient::ItmUpgradeStart(const char* ip, const char* user, const char* password,
                                        const char* itmPath, TELAV_Event event, int port,
                                        int reserved)
{
    log_.Add(Call("TELAV_ClientItmUpgradeStart", {Str(ip), Str(user), Str(password), Str(itmPath),
                                                  std::to_string(port), std::to_string(reserved)}));
    std::lock_guard lock(mutex_);
    // Each start is kept with its IP and event and returns 100 plus its index: the first start
    // gives 100, the second 101. FinishItm later signals the kept events.
    itmUpgrades_.emplace_back(Str(ip), event);
    return int(itmUpgrades_.size()) + 99;
}

int RecordingNetClient::ItmUpgradeResult(int handle)
{
    log_.Add(Call("TELAV_ClientItmUpgradeResult", {std::to_string(handle)}));
    std::lock_guard lock(mutex_);
    // The handle maps back to index handle - 100. Handles below 100 or past the last start give
    // TELAV_ITM_UNKNOWN_HANDLE, and a known handle reports its device's itmResults entry, or
    // TELAV_ROM_DONE when none is given. E.g. handle 101 is the second start.
    const std::size_t index = std::size_t(handle - 100);
    if (handle < 100 || index >= itmUpgrades_.size())
        return TELAV_ITM_UNKNOWN_HANDLE;
    const auto result = itmResults.find(itmUpgrades_[index].first);
    return result == itmResults.end() ? TELAV_ROM_DONE : result->second;
}

const char* RecordingNetClient::ErrorText(int code)
{
    log_.Add(Call("TELAV_ClientErrorText", {std::to_string(code)}));
    std::lock_guard lock(mutex_);
    // Texts are looked up by code, with "unknown code" for any other; the pointer returned points
    // into the map's string.
    const auto text = errorTexts.find(code);
    return text == errorTexts.end() ? "unknown code" : text->second.c_str();
}

int RecordingNetClient::LastError()
{
    log_.Add(Call("TELAV_ClientGetLastError"));
    std::lock_guard lock(mutex_);
    // A cause set on this thread by SetPassword or GetTime wins over lastError. Nothing here
    // clears threadCause, so once set it stays for every later call on that thread.
    return threadCause.value_or(lastError);
}

const char* RecordingNetClient::LibraryVersion()
{
    log_.Add(Call("TELAV_ClientLibraryVersion"));
    return "fake";
}

// Counts every ITM upgrade started so far, finished ones included.
int RecordingNetClient::ItmStarted() const
{
    std::lock_guard lock(mutex_);
    return int(itmUpgrades_.size());
}

void RecordingNetClient::FinishItm(const std::string& ip)
{
    // Writes the 8-byte value 1 to the event of each upgrade started for this IP, so a device
    // started twice gets two writes. A failed or short write fails the test through ASSERT_EQ,
    // which also returns from this function.
    std::lock_guard lock(mutex_);
    for (const auto& [device, event] : itmUpgrades_)
        if (device == ip) {
            const uint64_t one = 1;
            ASSERT_EQ(::write(event, &one, sizeof one), ssize_t(sizeof one));
        }
}

}  // namespace vistrek::testing
