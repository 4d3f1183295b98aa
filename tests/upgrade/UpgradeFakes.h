// Device-library fakes that worker threads may call at the same time: each
// call lands in one locked log; ROM states, ITM results and bad-point
// detections come from scripts.
#pragma once

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceAnswer.h"
#include "DeviceLibraries.h"
#include "DeviceTableModel.h"
#include "ProcessEventsUntil.h"
#include "RecordingLibraries.h"

namespace vistrek::testing {

// Every Add and every read takes the one mutex, so fakes called from several worker threads at
// once append whole entries, and a test can read the log while workers are still writing to it.
class LockedLog {
public:
    void Add(std::string entry)
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Returns a copy taken under the lock, so callers iterate it with the mutex already released
    // while workers keep adding.
    std::vector<std::string> Entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Counts entries that start with prefix, because rfind(prefix, 0) can only match at position
    // 0: "Restart(" counts "Restart(...,0)" but not "xRestart(". An empty prefix counts every
    // entry. The scan runs on the snapshot from Entries, so the lock is not held while counting.
    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& e : Entries())
            n += e.rfind(prefix, 0) == 0;
        return n;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Only Restart and DetectBadPoints write to the shared log. The other discovery calls answer 1 and
// record nothing.
class UpgradeDiscovery final : public DiscoveryApi {
public:
    explicit UpgradeDiscovery(LockedLog& log) : log_(log) {}
    // Scripted results for Restart. They are read through NextResult while mutex_ is held, so two
    // workers restarting at once never touch the deque together.
    std::deque<int> restartResults;
    // Runs the detection: sets the counters and returns the result.
    std::function<int(uint16_t&, uint16_t&, uint16_t&)> detect = [](uint16_t&, uint16_t&,
                                                                    uint16_t&) { return 1; };

    int Init() override { return 1; }
    int Cleanup() override { return 1; }
    int Searchcam(int, VISTREK_DeviceFound, int) override { return 1; }
    int SearchcamOld(int, VISTREK_DeviceFound, int) override { return 1; }
    int ModifyNetParam(const uint8_t*, const char*, const char*, const char*, const char*,
                       const char*, const char*, uint16_t, uint16_t, uint16_t, int) override
    {
        return 1;
    }
    // The log entry is added before the result is chosen, and the result is chosen under mutex_.
    // The MAC and the reserved value appear in the log as text.
    int Restart(const uint8_t* mac, int reserved) override
    {
        log_.Add("Restart(" + MacText(mac) + "," + std::to_string(reserved) + ")");
        std::lock_guard lock(mutex_);
        return NextResult(restartResults, 1);
    }
    // The entry records the counters as they arrived, before detect may rewrite them through the
    // caller's pointers. All four pointers are dereferenced, so none may be null.
    int DetectBadPoints(const char* ip, uint16_t* count, uint16_t* minAllowed,
                        uint16_t* maxAllowed) override
    {
        log_.Add("Detect(" + std::string(ip) + "," + std::to_string(*count) + "," +
                 std::to_string(*minAllowed) + "," + std::to_string(*maxAllowed) + ")");
        return detect(*count, *minAllowed, *maxAllowed);
    }

private:
    LockedLog& log_;
    std::mutex mutex_;
};

// RomUpgradeStart remembers a single device, and RomUpgradeState answers for it, since the state
// call takes no device argument. Each ITM start keeps its ip with its event descriptor, so
// FinishItm can signal it later and ItmUpgradeResult can map a handle back to its device.
class UpgradeNetClient final : public NetClientApi {
public:
    explicit UpgradeNetClient(LockedLog& log) : log_(log) {}

    // ROM states per device, polled in order; the last one repeats.
    std::map<std::string, std::deque<int>> romStates;
    // While set for a device, its ROM state stays 1.
    std::function<bool(const std::string&)> holdRom = [](const std::string&) { return false; };
    std::map<std::string, int> itmResults;  // 0 unless given
    // Runs inside each RomUpgradeStart.
    std::function<void(const std::string&)> onRomStart = [](const std::string&) {};

    // This call and the other stubs down to GetConnectIp answer 1 and write nothing through their
    // out-parameters.
    int ClientInit(unsigned, void*, int, int, int) override { return 1; }
    int ClientExit() override { return 1; }
    int GetVersion(const char*, const char*, const char*, const char*, VersionRecord*,
                   uint16_t) override
    {
        return 1;
    }
    int GetWebVersion(const char*, const char*, const char*, const char*, WebVersionRecord*,
                      uint16_t) override
    {
        return 1;
    }
    int SyncTime(const char*, const char*, const char*, const char*, const ClockReading*,
                 uint16_t) override
    {
        return 1;
    }
    int RestoreDefault(const char*, const char*, const char*, const char*, uint16_t) override
    {
        return 1;
    }
    int GetChannelCount(const char*, const char*, uint32_t*, int32_t*, int32_t*, uint16_t) override
    {
        return 1;
    }
    int GetConnectIpEx(const char*, const char*, const char*, const char*, ConnectIpTableEx*,
                       uint16_t) override
    {
        return 1;
    }
    int GetConnectIp(const char*, const char*, const char*, const char*, ConnectIpTable*,
                     uint16_t) override
    {
        return 1;
    }

    // Every argument is logged in call order. A later start replaces romDevice_, so polling then
    // follows the most recently started device.
    int RomUpgradeStart(const char* name, const char* ip, const char* user, const char* password,
                        int port, const char* romPath) override
    {
        log_.Add("RomStart(" + std::string(name) + "," + ip + "," + user + "," + password + "," +
                 std::to_string(port) + "," + romPath + ")");
        // The hook runs before mutex_ is taken. A hook that calls back into this fake, such as
        // ItmStarted, therefore does not lock the non-recursive mutex a second time.
        onRomStart(ip);
        std::lock_guard lock(mutex_);
        romDevice_ = ip;
        return 1;
    }
    // The device is copied under the lock, and holdRom is then called without it, so a test's hook
    // may block or take its own locks. Before any start the device is "", which reads 0 unless
    // romStates[""] is scripted. With a script of {1, 1, 0}, the polls return 1, 1, 0, 0 and so
    // on.
    int RomUpgradeState() override
    {
        std::string device;
        {
            std::lock_guard lock(mutex_);
            device = romDevice_;
        }
        log_.Add("RomState()");
        if (holdRom(device))
            return 1;
        std::lock_guard lock(mutex_);
        // operator[] inserts an empty queue for a device that has no script, so every poll of that
        // device returns 0.
        std::deque<int>& states = romStates[device];
        if (states.empty())
            return 0;
        const int state = states.front();
        // The last state is never popped, so a script of {1, 42} answers 1 and then 42 on every
        // poll after that.
        if (states.size() > 1)
            states.pop_front();
        return state;
    }
    // The handle is the index of the start plus 100: the first start gets 100, the second 101.
    // Repeated starts for the same ip each get a new handle.
    int ItmUpgradeStart(const char* ip, const char* user, const char* password, const char* itmPath,
                        TELAV_Event event, int port, int reserved) override
    {
        log_.Add("ItmStart(" + std::string(ip) + "," + user + "," + password + "," + itmPath + "," +
                 std::to_string(port) + "," + std::to_string(reserved) + ")");
        std::lock_guard lock(mutex_);
        const int handle = int(events_.size()) + 100;
        events_.push_back({ip, event});
        return handle;
    }
    // The handle is turned back into an index by subtracting 100. events_.at throws
    // std::out_of_range for any handle this fake never gave out. A device missing from itmResults
    // reads 0. log_ has its own mutex, so adding to it while mutex_ is held takes a different
    // lock.
    int ItmUpgradeResult(int handle) override
    {
        std::lock_guard lock(mutex_);
        const std::string ip = events_.at(std::size_t(handle - 100)).first;
        log_.Add("ItmResult(" + ip + ")");
        return itmResults.count(ip) ? itmResults[ip] : 0;
    }

    // Counts starts, including repeated starts for one ip. Tests poll this to know that every
    // worker has made its start call.
    int ItmStarted() const
    {
        std::lock_guard lock(mutex_);
        return int(events_.size());
    }
    // Ends the ITM upgrade of this device, as the library does: one signal.
    void FinishItm(const std::string& ip)
    {
        // Writes an 8-byte 1 to every event descriptor started for ip. An ip that was never
        // started writes nothing. A short write fails the test, and ASSERT_EQ returns from
        // FinishItm at once.
        std::lock_guard lock(mutex_);
        for (const auto& [device, event] : events_)
            if (device == ip) {
                const uint64_t one = 1;
                ASSERT_EQ(::write(event, &one, sizeof one), ssize_t(sizeof one));
            }
    }

private:
    LockedLog& log_;
    mutable std::mutex mutex_;
    std::string romDevice_;
    std::vector<std::pair<std::string, int>> events_;
};

// Latin-1 maps each byte to one character, so any file content can be split. A missing file gives
// an empty list. The trailing newline leaves one empty last piece, which is dropped: "a\nb\n"
// gives {"a", "b"}, and an empty file gives {} because the single "" is popped. Empty lines inside
// the file are kept.
inline QStringList LogLines(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// A row for the table: a server (type 1) or a decoder, at 10.0.0.<n>.
inline void AddRow(DeviceTableModel& table, int n, int deviceType = 1, const QByteArray& name = {})
{
    DeviceAnswer answer;
    answer.deviceType = deviceType;
    answer.serverName = name.isEmpty() ? "dev" + QByteArray::number(n) : name;
    answer.ip = "10.0.0." + QByteArray::number(n);
    answer.mac = {0, 0x56, 0x54, 0, 0, uint8_t(n)};
    answer.dataPort = 8000 + n;
    AddDeviceRow(table, answer);
}

}  // namespace vistrek::testing
