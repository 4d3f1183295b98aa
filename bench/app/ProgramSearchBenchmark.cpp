// One search of a large simulated fleet through the real program: the main
// window (offscreen, painted), the real libraries and the simulator. Prints
// rows shown against devices present and the search's wall time against the
// 3 s the two searches wait, and whether it ran as a user does (without
// CAP_NET_ADMIN). Run inside the LAN sandbox (bench/app/run).
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "DeviceLibraries.h"
#include "MainDialog.h"
#include "Prompts.h"
#include "SimulatorProcess.h"
#include "WindowStall.h"

namespace {

// Nobody answers prompts in a benchmark; a message would mean a failed search.
class SilentPrompts final : public vistrek::Prompts {
public:
    int messages = 0;
    int ShowMessage(QWidget*, const QString& text, Buttons, Icon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++messages;
        return kOk;
    }
    int RunDialog(QDialog&) override { return 0; }
    QString PickOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    bool OpenWithDesktop(const QString&) override { return false; }
};

// Answers the generated fleet gives to both searches: one per device and
// dialect, and some generated devices speak both.
int ExpectedAnswers(int devices)
{
    QProcess generator;
    generator.start(QCoreApplication::applicationDirPath() + "/vistrek-devsim",
                    {"generate", QString::number(devices)});
    generator.waitForFinished(30000);
    int answers = 0;
    for (const QByteArray& line : generator.readAllStandardOutput().split('\n')) {
        if (line.isEmpty() || line.startsWith('#') || line.startsWith("defaults"))
            continue;
        answers += line.contains("dialect=both") ? 2 : 1;
    }
    return answers;
}

// CAP_NET_ADMIN lets the library force its 8 MiB receive buffer past the
// system cap; a user running the program has no such right.
bool HasNetAdmin()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> 12) & 1;
    }
    return false;
}

}  // namespace

int RunBenchmark(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int devices = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (!vistrek::test::SimulatorProcess::sandboxAvailable()) {
        std::fprintf(stderr, "%s\n", vistrek::test::SimulatorProcess::kSkipReason);
        return 2;
    }
    vistrek::test::SimulatorProcess simulator("", {"--generate", std::to_string(devices)},
                                              std::chrono::seconds(60));
    vistrek::BindResult bound =
        vistrek::BindDeviceLibraries(QCoreApplication::applicationDirPath().toStdString());
    if (!bound.ok()) {
        std::fprintf(stderr, "%s\n", bound.error.c_str());
        return 1;
    }
    SilentPrompts prompts;
    QTemporaryDir folder;
    vistrek::MainDialog window(*bound.libraries.discovery, *bound.libraries.netClient, prompts,
                               folder.filePath("update.log").toStdString());
    window.show();
    QCoreApplication::processEvents();

    // The window's thread: a 10 ms timer, and how late its ticks come while
    // the search runs (rows are added on this thread as answers arrive).
    vistrek::bench::WindowStall stall;
    stall.Start();

    QElapsedTimer clock;
    clock.start();
    window.Dispatch(vistrek::kSearchCommand);
    const double wallMs = double(clock.nsecsElapsed()) / 1e6;
    const qint64 longestStall = stall.Stop();
    const int rows = window.Table().rowCount();

    const int expected = ExpectedAnswers(devices);
    if (expected == 0) {
        std::fprintf(stderr, "the simulator generated no fleet of %d devices\n", devices);
        return 1;
    }
    std::printf(
        "program search of %d devices (%s): %d rows shown of %d answers present (%.4f); "
        "%.0f ms for 3000 ms of waits (%.4f); %d messages; the window's thread stalled "
        "%lld ms at most (goal <= 100 ms)\n",
        devices, HasNetAdmin() ? "with CAP_NET_ADMIN" : "as a user, no CAP_NET_ADMIN", rows,
        expected, double(rows) / expected, wallMs, wallMs / 3000.0, prompts.messages,
        static_cast<long long>(longestStall));
    return 0;
}

int main(int argc, char** argv)
{
    // A simulator that cannot start (a fleet it refuses, say) ends the run
    // with its message, not with an abort.
    try {
        return RunBenchmark(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_program_search: %s\n", error.what());
    }
    return 1;
}
