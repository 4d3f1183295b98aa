// Batch upgrade figures (bench/upgrade/run prints them; never pass/fail):
//
//   bench_upgrade library FILE DEVICES N RAW_MBPS FLASH_MS
//       N ITM upgrades at once through the client library: wall time against
//       N images at the raw-TCP rate RAW_MBPS (MB/s) plus one flash
//   bench_upgrade program FILE DEVICES N LINK_MBIT FLASH_MS
//       the same batch through the program's batch walk (rows 100 ms apart, off
//       the window's thread): first start to last log line against N images at
//       the link's rate plus one flash, and how many succeeded
//   bench_upgrade stall FILE DEVICES N
//       the longest the window's thread goes without running a 10 ms timer
//       while it hands such a batch over and watches its progress
//   bench_upgrade log N
//       AppendLog from N threads at once: lines per second and lines lost
//
// DEVICES is a file of "IP DATA_PORT" lines (at least N). The libraries are
// the ones next to this program, bound as the program binds them.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "DeviceDefaults.h"
#include "DeviceLibraries.h"
#include "Prompts.h"
#include "UpgradeBatch.h"
#include "UpgradeJob.h"
#include "UpgradeLog.h"
#include "UpgradeReport.h"
#include "UpgradeWorkers.h"
#include "WindowStall.h"

namespace {

using namespace vistrek;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Device {
    std::string ip;
    uint16_t port;
    uint8_t mac[6];  // zero unless listed: only a restart needs it
};

// "IP PORT [MAC]" per line.
std::vector<Device> ReadDevices(const char* path, int count)
{
    std::vector<Device> devices;
    std::ifstream in(path);
    std::string text;
    while (int(devices.size()) < count && std::getline(in, text)) {
        std::istringstream line(text);
        Device device{};
        std::string mac;
        if (!(line >> device.ip >> device.port))
            break;
        if (line >> mac)
            std::sscanf(mac.c_str(), "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &device.mac[0],
                        &device.mac[1], &device.mac[2], &device.mac[3], &device.mac[4],
                        &device.mac[5]);
        devices.push_back(device);
    }
    if (int(devices.size()) < count) {
        std::fprintf(stderr, "bench_upgrade: %s lists fewer than %d devices\n", path, count);
        std::exit(2);
    }
    return devices;
}

double MsSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

DeviceLibraries Bind()
{
    BindResult bound = BindDeviceLibraries(QCoreApplication::applicationDirPath().toStdString());
    if (!bound.ok()) {
        std::fprintf(stderr, "bench_upgrade: %s\n", bound.error.c_str());
        std::exit(2);
    }
    return std::move(bound.libraries);
}

// Starts every upgrade at once and waits for every event; returns the
// milliseconds to the last one and counts the failures.
double LibraryBatch(NetClientApi& client, const char* file, const std::vector<Device>& devices,
                    int& failures)
{
    std::vector<int> events;
    std::vector<int> handles;
    const auto start = Steady::now();
    for (const Device& device : devices) {
        events.push_back(::eventfd(0, EFD_CLOEXEC));
        handles.push_back(client.ItmUpgradeStart(device.ip.c_str(), kDefaultAccount,
                                                 kDefaultAccount, file, events.back(), device.port,
                                                 0));
    }
    std::vector<pollfd> waiting;
    for (int event : events)
        waiting.push_back({event, POLLIN, 0});
    std::size_t ended = 0;
    while (ended < waiting.size()) {
        ::poll(waiting.data(), waiting.size(), -1);
        for (pollfd& entry : waiting)
            if (entry.fd >= 0 && (entry.revents & POLLIN)) {
                entry.fd = -1;  // poll skips it from now on
                ++ended;
            }
    }
    const double ms = MsSince(start);
    failures = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        failures += client.ItmUpgradeResult(handles[i]) != 0;
        ::close(events[i]);
    }
    return ms;
}

double FileBytes(const char* file)
{
    return double(QFileInfo(QString::fromLocal8Bit(file)).size());
}

int Library(const char* file, const char* list, int count, double rawMBps, double flashMs)
{
    DeviceLibraries libraries = Bind();
    NetClientApi& client = *libraries.netClient;
    client.ClientInit(0, nullptr, 0, 0, 0);
    const std::vector<Device> devices = ReadDevices(list, count);
    int failures = 0;
    const double all = LibraryBatch(client, file, devices, failures);
    const double ideal = count * FileBytes(file) / (rawMBps * 1e6) * 1000.0 + flashMs;
    std::printf(
        "library: %d at once %.0f ms; %d images at the raw-TCP rate (%.0f MB/s) plus one flash "
        "(%.0f ms) %.0f ms: %.2fx (goal <= 1.2x); %d failed\n",
        count, all, count, rawMBps, flashMs, ideal, all / ideal, failures);
    client.ClientExit();
    return 0;
}

std::vector<UpgradeWorkers::BatchStep> BatchOf(const char* file, const std::vector<Device>& devices)
{
    std::vector<UpgradeWorkers::BatchStep> steps;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        DeviceRecord record{};
        std::snprintf(record.ip, sizeof record.ip, "%s", devices[i].ip.c_str());
        std::snprintf(record.serverName, sizeof record.serverName, "bench-%zu", i);
        record.dataPort = devices[i].port;
        record.deviceType = 1;
        std::memcpy(record.mac, devices[i].mac, sizeof record.mac);
        steps.emplace_back(
            MakeUpgradeJob(record, QByteArray(file), kDefaultAccount, kDefaultAccount));
    }
    return steps;
}

QStringList LogLinesOf(const std::string& path)
{
    QFile log(QString::fromStdString(path));
    log.open(QIODevice::ReadOnly);
    return QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

int Program(const char* file, const char* list, int count, double linkMbit, double flashMs)
{
    DeviceLibraries libraries = Bind();
    libraries.discovery->Init();
    libraries.netClient->ClientInit(0, nullptr, 0, 0, 0);
    const std::vector<Device> devices = ReadDevices(list, count);
    const std::string logPath = "/tmp/bench-upgrade-" + std::to_string(::getpid()) + ".log";
    CreateEmptyLog(logPath);
    double ms = 0;
    {
        UpgradeWorkers workers(*libraries.discovery, *libraries.netClient, logPath,
                               SystemClock::Instance());
        const auto start = Steady::now();
        workers.StartBatch(BatchOf(file, devices), UpgradeWorkers::Kind::kItm,
                           UpgradeBatch::kStartGap);
        // A worker leaves the count right after its line.
        while (workers.Running() > 0 || workers.Starting())
            std::this_thread::sleep_for(1ms);
        ms = MsSince(start);
    }
    const auto succeeded = LogLinesOf(logPath).filter(" Upgrade ITM successful").size();
    const double ideal = count * FileBytes(file) * 8 / (linkMbit * 1e6) * 1000.0 + flashMs;
    std::printf(
        "program: %d servers, rows 100 ms apart: first start to last log line %.0f ms; %d images "
        "at %.0f Mbit/s plus one flash (%.0f ms) %.0f ms: %.2fx (goal <= 1.15x); %lld of %d "
        "successful\n",
        count, ms, count, linkMbit, flashMs, ideal, ms / ideal, static_cast<long long>(succeeded),
        count);
    std::remove(logPath.c_str());
    libraries.netClient->ClientExit();
    libraries.discovery->Cleanup();
    return 0;
}

// A ROM batch with its report: every device restarts after its image and
// is confirmed once it answers again. The confirmation's lag behind each
// restart is read from the simulator's log by the run script.
int Confirm(const char* file, const char* list, int count, const char* version)
{
    DeviceLibraries libraries = Bind();
    libraries.discovery->Init();
    libraries.netClient->ClientInit(0, nullptr, 0, 0, 0);
    const std::vector<Device> devices = ReadDevices(list, count);
    const std::string logPath = "/tmp/bench-upgrade-" + std::to_string(::getpid()) + ".log";
    CreateEmptyLog(logPath);
    auto report =
        std::make_shared<UpgradeReport>(logPath + ".csv", count, UpgradeKind::kRom, version, file);
    double ms = 0;
    {
        UpgradeWorkers workers(*libraries.discovery, *libraries.netClient, logPath,
                               SystemClock::Instance());
        const auto start = Steady::now();
        workers.StartBatch(BatchOf(file, devices), UpgradeWorkers::Kind::kRom,
                           UpgradeBatch::kStartGap, report);
        while (!report->Complete())
            std::this_thread::sleep_for(1ms);
        ms = MsSince(start);
    }
    const UpgradeReport::Counts counts = report->Tally();
    std::printf(
        "confirm: %d ROM servers, first start to last report line %.0f ms; %d confirmed, "
        "%d failed, %d unknown, %d skipped\n",
        count, ms, counts.confirmed, counts.failed, counts.unknown, counts.skipped);
    std::remove(report->Path().c_str());
    std::remove(logPath.c_str());
    libraries.netClient->ClientExit();
    libraries.discovery->Cleanup();
    return 0;
}

// No message box may come up here; the batch would only ask about lost lines.
class SilentPrompts final : public Prompts {
public:
    int ShowMessage(QWidget*, const QString& text, Buttons, Icon) override
    {
        std::fprintf(stderr, "bench_upgrade: message: %s\n", qPrintable(text));
        return kOk;
    }
    int RunDialog(QDialog&) override { return 0; }
    QString PickOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    bool OpenWithDesktop(const QString&) override { return false; }
};

int Stall(const char* file, const char* list, int count)
{
    DeviceLibraries libraries = Bind();
    libraries.discovery->Init();
    libraries.netClient->ClientInit(0, nullptr, 0, 0, 0);
    const std::vector<Device> devices = ReadDevices(list, count);
    const std::string logPath = "/tmp/bench-upgrade-stall-" + std::to_string(::getpid()) + ".log";
    CreateEmptyLog(logPath);
    SilentPrompts prompts;
    qint64 longest = 0;
    {
        UpgradeBatch batch(*libraries.discovery, *libraries.netClient, logPath,
                           SystemClock::Instance(), SystemClock::Instance(), prompts, nullptr);
        bool done = false;
        QObject::connect(&batch, &UpgradeBatch::upgradeButtonsEnabled,
                         [&done](bool enabled) { done = enabled; });
        bench::WindowStall stall;
        QTimer::singleShot(0, [&] {
            stall.Start();
            batch.WatchProgress();
            batch.Start(BatchOf(file, devices), UpgradeWorkers::Kind::kItm);
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = stall.Stop();
    }
    std::printf(
        "window thread: %d servers handed over and watched to the end, longest gap between "
        "ticks of a 10 ms timer %lld ms (goal <= 100 ms)\n",
        count, static_cast<long long>(longest));
    std::remove(logPath.c_str());
    libraries.netClient->ClientExit();
    libraries.discovery->Cleanup();
    return 0;
}

int Log(int writers)
{
    const std::string path = "/tmp/bench-upgrade-log-" + std::to_string(::getpid()) + ".log";
    CreateEmptyLog(path);
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < writers; ++n)
        threads.emplace_back([&, n] {
            char line[64];
            std::snprintf(line, sizeof line, "10.78.%d.%d Upgrade ITM successful\n", n / 250,
                          n % 250 + 1);
            while (!go)
                std::this_thread::yield();
            failed += !AppendLog(path, line);
        });
    const auto start = Steady::now();
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    const double ms = MsSince(start);
    QFile log(QString::fromStdString(path));
    log.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = log.readAll().split('\n');
    int whole = 0;
    for (const QByteArray& line : lines)
        whole += line.startsWith("10.78.") && line.endsWith(" Upgrade ITM successful");
    std::printf(
        "AppendLog: %d writers at once, %.1f ms, %.0f lines/s, %d whole lines, %d lost "
        "(%d calls reported failure)\n",
        writers, ms, writers / (ms / 1000.0), whole, writers - whole, failed.load());
    std::remove(path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "library" && argc == 7)
        return Library(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]),
                       std::atof(argv[6]));
    if (mode == "program" && argc == 7)
        return Program(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]),
                       std::atof(argv[6]));
    if (mode == "confirm" && argc == 6)
        return Confirm(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
    if (mode == "stall" && argc == 5)
        return Stall(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "log" && argc == 3)
        return Log(std::atoi(argv[2]));
    std::fprintf(stderr,
                 "usage: bench_upgrade library FILE DEVICES N RAW_MBPS FLASH_MS | program FILE "
                 "DEVICES N LINK_MBIT FLASH_MS | confirm FILE DEVICES N VERSION | stall FILE "
                 "DEVICES N | log N\n");
    return 2;
}
