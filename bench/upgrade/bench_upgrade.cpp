// Batch upgrade figures (bench/upgrade/run prints them; never pass/fail):
//
//   bench_upgrade library FILE DEVICES N   N ITM upgrades at once through the
//                                          client library, against one alone
//   bench_upgrade program FILE DEVICES N   the same batch through the program's
//                                          workers, started 100 ms apart as the
//                                          handler does: from the last start to
//                                          the last log line, against one alone
//   bench_upgrade log N                    AppendLog from N threads at once:
//                                          lines per second and lines lost
//
// DEVICES is a file of "IP DATA_PORT" lines (at least N). The libraries are
// the ones next to this program, bound as the program binds them.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "DeviceLibraries.h"
#include "UpgradeJob.h"
#include "UpgradeLog.h"
#include "UpgradeWorkers.h"

namespace {

using namespace vistrek;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Device {
    std::string ip;
    uint16_t port;
};

std::vector<Device> ReadDevices(const char* path, int count)
{
    std::vector<Device> devices;
    std::ifstream in(path);
    Device device;
    while (int(devices.size()) < count && in >> device.ip >> device.port)
        devices.push_back(device);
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
        handles.push_back(client.ItmUpgradeStart(device.ip.c_str(), "246135", "246135", file,
                                                 events.back(), device.port, 0));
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

int Library(const char* file, const char* list, int count)
{
    DeviceLibraries libraries = Bind();
    NetClientApi& client = *libraries.netClient;
    client.ClientInit(0, nullptr, 0, 0, 0);
    const std::vector<Device> devices = ReadDevices(list, count);
    std::vector<double> alone;
    int failures = 0;
    for (int run = 0; run < 5; ++run)
        alone.push_back(LibraryBatch(client, file, {devices.front()}, failures));
    std::sort(alone.begin(), alone.end());
    const double one = alone[alone.size() / 2];
    const double all = LibraryBatch(client, file, devices, failures);
    std::printf(
        "library: one device %.1f ms (median of 5), %d at once %.1f ms, %.1fx one device "
        "(goal <= 1.2x), %d failed\n",
        one, count, all, all / one, failures);
    client.ClientExit();
    return 0;
}

// Starts the batch as the handler does and returns the milliseconds from the
// last start to the last log line.
double ProgramBatch(DeviceLibraries& libraries, const char* file,
                    const std::vector<Device>& devices, const std::string& logPath,
                    std::chrono::milliseconds gap)
{
    CreateEmptyLog(logPath);
    UpgradeWorkers workers(*libraries.discovery, *libraries.netClient, logPath,
                           SystemClock::Instance());
    Steady::time_point lastStart;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        DeviceRecord record{};
        std::snprintf(record.ip, sizeof record.ip, "%s", devices[i].ip.c_str());
        std::snprintf(record.serverName, sizeof record.serverName, "bench-%zu", i);
        record.dataPort = devices[i].port;
        record.deviceType = 1;
        if (i > 0)
            std::this_thread::sleep_for(gap);
        lastStart = Steady::now();
        workers.Start(MakeUpgradeJob(record, QByteArray(file), "246135", "246135"),
                      UpgradeWorkers::Kind::kItm);
    }
    // A worker leaves the count right after its line.
    while (workers.Running() > 0)
        std::this_thread::sleep_for(1ms);
    return MsSince(lastStart);
}

int Program(const char* file, const char* list, int count)
{
    DeviceLibraries libraries = Bind();
    libraries.discovery->Init();
    libraries.netClient->ClientInit(0, nullptr, 0, 0, 0);
    const std::vector<Device> devices = ReadDevices(list, count);
    const std::string logPath = "/tmp/bench-upgrade-" + std::to_string(::getpid()) + ".log";
    std::vector<double> alone;
    for (int run = 0; run < 3; ++run)
        alone.push_back(ProgramBatch(libraries, file, {devices.front()}, logPath, 100ms));
    std::sort(alone.begin(), alone.end());
    const double one = alone[alone.size() / 2];
    const double last = ProgramBatch(libraries, file, devices, logPath, 100ms);
    QFile log(QString::fromStdString(logPath));
    log.open(QIODevice::ReadOnly);
    const QStringList lines = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    const auto succeeded = lines.filter(" Upgrade ITM successful").size();
    std::printf(
        "program: one device %.1f ms from its start to its line (median of 3; the worker "
        "tests its event every 1000 ms), %d started 100 ms apart: last start to last line "
        "%.1f ms, %.2fx one device (goal <= 1.2x), %lld of %d lines successful\n",
        one, count, last, last / one, static_cast<long long>(succeeded), count);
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
    if (mode == "library" && argc == 5)
        return Library(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "program" && argc == 5)
        return Program(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "log" && argc == 3)
        return Log(std::atoi(argv[2]));
    std::fprintf(stderr,
                 "usage: bench_upgrade library|program FILE DEVICES N | bench_upgrade log N\n");
    return 2;
}
