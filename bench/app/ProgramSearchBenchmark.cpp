// One search of a large simulated fleet through the real program: the main
// window (offscreen, painted), the real libraries and the simulator. Prints
// rows shown against devices present and the search's wall time against the
// 3 s the two searches wait. Run inside the LAN sandbox (bench/app/run).
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "DeviceLibraries.h"
#include "MainDialog.h"
#include "Prompts.h"
#include "SimulatorProcess.h"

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

}  // namespace

int main(int argc, char** argv)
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

    QElapsedTimer clock;
    clock.start();
    window.Dispatch(vistrek::kSearchCommand);
    const double wallMs = double(clock.nsecsElapsed()) / 1e6;
    const int rows = window.Table().rowCount();

    const int expected = ExpectedAnswers(devices);
    std::printf("program search of %d devices: %d rows shown of %d answers present (%.4f); "
                "%.0f ms for 3000 ms of waits (%.4f); %d messages\n",
                devices, rows, expected, double(rows) / expected, wallMs, wallMs / 3000.0,
                prompts.messages);
    return 0;
}
