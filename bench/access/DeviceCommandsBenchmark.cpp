// Syn Time with its clock read-back, and Change password, over a large fleet
// through the command functions and the real libraries: the whole command's
// time, what it reported, and the longest the window's thread goes without
// running a 10 ms timer meanwhile. Run inside the sandbox by bench/access/run.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "AccessCommands.h"
#include "Clock.h"
#include "ClockText.h"
#include "CommandContext.h"
#include "DeviceAnswer.h"
#include "DeviceLibraries.h"
#include "DeviceTableModel.h"
#include "PasswordChange.h"
#include "PasswordDialog.h"
#include "Prompts.h"
#include "RunTimeQuery.h"
#include "WindowStall.h"

namespace {

using namespace vistrek;

// Answers the password prompt with a new password and closes every other
// dialog and message at once; says what a message said.
class BenchPrompts final : public Prompts {
public:
    // Each message goes to stderr so that what the command reported appears beside the figures,
    // and every message is answered Ok.
    int ShowMessage(QWidget*, const QString& text, Buttons, Icon) override
    {
        std::fprintf(stderr, "bench_device_commands: message: %s\n", qPrintable(text));
        return kOk;
    }
    int RunDialog(QDialog& dialog) override
    {
        // Only the password dialog is filled in; any other dialog is refused without being shown.
        if (!qobject_cast<PasswordDialog*>(&dialog))
            return QDialog::Rejected;
        // The dialog's line edits are found by these object names, and both get the same text so
        // the new password and its confirmation match.
        for (const char* edit : {"newPasswordEdit", "confirmPasswordEdit"})
            dialog.findChild<QLineEdit*>(edit)->setText(QStringLiteral("Bench-Pass9!"));
        // accept sets the result to Accepted without running the dialog's own loop, and that
        // result is returned as exec would return it.
        dialog.accept();
        return dialog.result();
    }
    QString PickOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    bool OpenWithDesktop(const QString&) override { return false; }
};

// Every device of a generated fleet as a checked server row.
void FillTable(DeviceTableModel& table, const char* fleetPath)
{
    std::ifstream fleet(fleetPath);
    for (std::string line; std::getline(fleet, line);) {
        // Only lines that start with "mac=" describe a device; every other line is skipped.
        if (line.rfind("mac=", 0) != 0)
            continue;
        auto field = [&](const char* key) {
            // The key is matched with a leading space, so a key that ends in the same letters is
            // not taken for it.
            const std::size_t at = line.find(std::string(" ") + key + "=");
            if (at == std::string::npos)
                return std::string();
            // Steps past the space, the key and the '='; for "ip" with its space at 20, the value
            // starts at 24.
            const std::size_t from = at + std::strlen(key) + 2;
            // With no space after the value, find returns npos and substr takes the rest of the
            // line.
            return line.substr(from, line.find(' ', from) - from);
        };
        DeviceAnswer answer;
        answer.deviceType = 1;
        answer.ip = QByteArray::fromStdString(field("ip"));
        answer.serverName = QByteArray::fromStdString(field("name"));
        // The six hex bytes right after "mac=" become the device's MAC.
        std::sscanf(line.c_str() + 4, "%hhx:%hhx:%hhx:%hhx:%hhx:%hhx", &answer.mac[0],
                    &answer.mac[1], &answer.mac[2], &answer.mac[3], &answer.mac[4], &answer.mac[5]);
        answer.webPort = 80;
        answer.dataPort = 8000;
        // Every device is added already checked, so the command acts on the whole fleet.
        table.SetChecked(AddDeviceRow(table, answer), true);
    }
}

// Runs the command as the window would and prints its figures.
template <typename Command>
void Measure(const char* name, int devices, Command command, const QString& status,
             const QString& summary)
{
    bench::WindowStall stall;
    QElapsedTimer whole;
    whole.start();
    // The timer starts just before the command, so the gap covers only the command's run.
    stall.Start();
    // The command runs to its end on this thread; the stall figure shows how long it kept the 10
    // ms timer from firing.
    command();
    const qint64 longest = stall.Stop();
    std::printf(
        "%s, %d servers: %.2f s; longest gap of the window's thread %lld ms (goal <= "
        "100 ms)\n  status: %s\n  beside it: %s\n",
        name, devices, whole.elapsed() / 1000.0, static_cast<long long>(longest),
        qPrintable(status), qPrintable(summary));
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Exactly two arguments are required, the mode and then the fleet file; anything else prints
    // the usage.
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "sync" && mode != "password") {
        std::fprintf(stderr, "usage: bench_device_commands sync|password FLEET_FILE\n");
        return 2;
    }
    // The device libraries are looked up in the executable's own folder.
    BindResult bound = BindDeviceLibraries(QCoreApplication::applicationDirPath().toStdString());
    if (!bound.ok()) {
        std::fprintf(stderr, "bench_device_commands: %s\n", bound.error.c_str());
        return 2;
    }
    RaiseOpenFileLimit();  // as the program does at start
    DiscoveryApi& discovery = *bound.libraries.discovery;
    NetClientApi& netClient = *bound.libraries.netClient;
    // Both libraries are initialised before any command runs and cleaned up in reverse order at
    // the end.
    discovery.Init();
    netClient.ClientInit(0, nullptr, 0, 0, 0);

    DeviceTableModel table;
    FillTable(table, argv[2]);
    // The selection starts empty, so the commands see only the checked rows.
    QItemSelectionModel selection(&table);
    BenchPrompts prompts;
    QString status, summary;
    // One clock reading, taken before the command, is passed to it through the context.
    const ClockReading now = MakeClockReading(SystemClock::Instance().LocalTime());
    // setStatus and showOnStatusLine both write to status, so the printed status is whichever came
    // last.
    CommandContext context{.owner = nullptr,
                           .table = table,
                           .selection = selection,
                           .discovery = discovery,
                           .netClient = netClient,
                           .prompts = prompts,
                           .setStatus = [&](const QString& text) { status = text; },
                           .showOnStatusLine = [&](const QString& text) { status = text; },
                           .showSummary = [&](const QString& text) { summary = text; },
                           .clock = &now};
    if (mode == "sync")
        Measure(
            "Syn Time and its clock read-back", table.rowCount(),
            [&] { SyncTime(context, SystemClock::Instance()); }, status, summary);
    else
        Measure(
            "Change password", table.rowCount(), [&] { ChangePasswords(context); }, status,
            summary);
    netClient.ClientExit();
    discovery.Cleanup();
    return 0;
}
