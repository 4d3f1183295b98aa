// Batch upgrades and a bad-pixel check through the window, with the real
// device libraries and the simulator, inside the LAN sandbox.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <map>

#include <chrono>
#include <memory>

#include "DeviceLibraries.h"
#include "DialogBuilder.h"
#include "MainDialog.h"
#include "ProcessEventsUntil.h"
#include "SandboxGuard.h"
#include "ScriptedPrompts.h"
#include "SimulatorProcess.h"
#include "UpgradeBatch.h"

namespace vistrek::testing {
namespace {

using vistrek::test::SimulatorProcess;
using namespace std::chrono_literals;

// The text after "Status" is a full-width colon, unlike the ASCII colon in the other status
// strings. The comparisons against it must match that character exactly.
const QString kAllDone = QStringLiteral("Status\uFF1AAll upgrade done");

// Fixture for upgrade batches. Open here also searches and checks every row, Firmware builds
// images with the simulator's tool, and Log reads the window's upgrade log. SetUp binds the
// libraries just as EndToEnd does.
class UpgradeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        VISTREK_NEED_SANDBOX();
        // Firmware images and the window's log are both written into folder_, so it must be
        // usable.
        ASSERT_TRUE(folder_.isValid());
        bound_ = BindDeviceLibraries(QCoreApplication::applicationDirPath().toStdString());
        ASSERT_TRUE(bound_.ok()) << bound_.error;
    }

    // An image made by the simulator's firmware tool.
    QString Firmware(const char* kind, const char* version)
    {
        // For kind "rom" and version "WEB2.0", arg fills %1 with the version and %2 with the kind,
        // giving "fw-WEB2.0.rom" in folder_.
        const QString path = folder_.filePath(QStringLiteral("fw-%1.%2").arg(version, kind));
        QProcess mkfw;
        // Runs the simulator binary from the test binary's folder. A timeout after 20 seconds or a
        // nonzero exit is recorded as a failure, but the path is still returned.
        mkfw.start(QCoreApplication::applicationDirPath() + "/vistrek-devsim",
                   {"mkfw", "--kind", kind, "--version", version, "--size", "40000", "-o", path});
        EXPECT_TRUE(mkfw.waitForFinished(20000));
        EXPECT_EQ(mkfw.exitCode(), 0) << mkfw.readAllStandardError().toStdString();
        return path;
    }

    // Starts the fleet and the window, searches and checks every row.
    void Open(const std::string& fleet, int expectedRows)
    {
        // No seed is passed here, unlike EndToEnd::Open.
        simulator_ = std::make_unique<SimulatorProcess>(fleet);
        window_ = std::make_unique<MainDialog>(*bound_.libraries.discovery,
                                               *bound_.libraries.netClient, prompts_, LogPath());
        window_->Dispatch(kSearchCommand);
        // An ASSERT inside this void helper returns only from Open. The test body keeps running
        // after a wrong row count.
        ASSERT_EQ(window_->Table().rowCount(), expectedRows);
        for (int row = 0; row < expectedRows; ++row)
            window_->Table().SetChecked(row, true);
    }

    std::string LogPath() { return folder_.filePath("update.log").toStdString(); }

    // The upgrade log's lines, sorted: workers finish in any order.
    QStringList Log()
    {
        QFile file(QString::fromStdString(LogPath()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing log gives an empty list. The file is decoded as Latin-1, and blank lines are
        // dropped before sorting.
        QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    // Starts a batch with this file as a user would: browse, OK, log in.
    void StartBatch(int browse, const QString& file)
    {
        // Two scripts are queued in order: the first for the upgrade dialog, the second for the
        // login dialog that follows it. The file is queued in pickedFiles before browse is
        // clicked, so the file chooser opened by that click receives it.
        prompts_.dialogScripts.push_back([this, browse, file](QDialog& dialog) {
            prompts_.pickedFiles.push_back(file);
            res::Control<QPushButton>(dialog, browse)->click();
            res::Control<QPushButton>(dialog, kOkButton)->click();
            return dialog.result();
        });
        prompts_.dialogScripts.push_back([](QDialog& login) {
            res::Control<QPushButton>(login, kOkButton)->click();
            return login.result();
        });
        // Dispatch returns while the batch is still running. The batch advances only as the caller
        // processes events, which Upgrade does.
        window_->Dispatch(kBatchUpgradeCommand);
    }

    // Runs a batch and lets the progress timer tick until it reports the end.
    void Upgrade(int browse, const QString& file)
    {
        StartBatch(browse, file);
        // Waits up to 80 seconds. The confirmation question must be the only message shown;
        // messages are then cleared so later checks start empty.
        EXPECT_TRUE(ProcessEventsUntil([this] { return window_->StatusText() == kAllDone; }, 80s))
            << window_->StatusText().toStdString();
        EXPECT_EQ(prompts_.MessageTexts(), QStringList{"Are you sure to upgrade this device?"});
        prompts_.messages.clear();
    }

    // The program's Version Info for the device at `ip`, asked until its text
    // contains `expected` (a restart may still be under way) or a bound passes.
    QString VersionInfoUntil(const QString& ip, const QString& expected)
    {
        // Unlike EndToEnd::RowOf, the last matching row wins here.
        int row = -1;
        for (int r = 0; r < window_->Table().rowCount(); ++r)
            if (window_->Table().Cell(r, DeviceTableModel::kIpColumn) == ip)
                row = r;
        EXPECT_GE(row, 0) << ip.toStdString();
        window_->TableView().selectionModel()->select(
            window_->Table().index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QString text;
        // Each attempt clears the messages and queues a script that accepts the next dialog, so
        // text holds only that attempt's version message. The return value is ignored: on timeout
        // the last text is returned, and the caller's contains check fails with it.
        ProcessEventsUntil(
            [&] {
                prompts_.messages.clear();
                prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
                window_->Dispatch(kVersionInfoCommand);
                text = prompts_.MessageTexts().join('|');
                return text.contains(expected);
            },
            20s);
        return text;
    }

    ScriptedPrompts prompts_;
    QTemporaryDir folder_;
    BindResult bound_;
    std::unique_ptr<SimulatorProcess> simulator_;
    std::unique_ptr<MainDialog> window_;
};

// The fleet has three ordinary devices, one that refuses to begin the upgrade, and one decoder.
// The log expects three restarts, one start failure and one decoder line.
TEST_F(UpgradeEndToEnd, RomBatchOverServersAndADecoderThenNewWebVersions)
{
    Open(
        "mac=00:56:54:00:00:01 ip=192.168.1.11 name=a restart=300\n"
        "mac=00:56:54:00:00:02 ip=192.168.1.12 name=b restart=300\n"
        "mac=00:56:54:00:00:03 ip=192.168.1.13 name=c restart=300\n"
        "mac=00:56:54:00:00:04 ip=192.168.1.14 name=d upgrade=reject\n"
        "mac=00:56:54:00:00:05 ip=192.168.1.15 name=e type=decoder\n",
        5);
    Upgrade(kUpgradeRomBrowse, Firmware("rom", "WEB2.0"));
    EXPECT_EQ(Log(), (QStringList{"192.168.1.11 Status:Upgrade succeed,restart successful!",
                                  "192.168.1.12 Status:Upgrade succeed,restart successful!",
                                  "192.168.1.13 Status:Upgrade succeed,restart successful!",
                                  "192.168.1.14 Status:Start upgrade failed!",
                                  "192.168.1.15 is decoder,cannot upgrade!"}));
    EXPECT_EQ(simulator_->countLog("192.168.1.14 tcp:8000 UPGRADE_BEGIN refused"), 1);
    // No challenge was logged on port 8000 for the decoder, so it was skipped before any
    // connection.
    EXPECT_EQ(simulator_->countLog("192.168.1.15 tcp:8000 CHALLENGE"), 0) << "decoder untouched";
    // The devices with restart=300 may still be restarting, so each is polled until it reports the
    // new web version.
    for (const char* ip : {"192.168.1.11", "192.168.1.12", "192.168.1.13"})
        EXPECT_TRUE(VersionInfoUntil(ip, "Web version:WEB2.0").contains("Web version:WEB2.0"))
            << ip;
    EXPECT_TRUE(
        VersionInfoUntil("192.168.1.14", "Web version:WEB 1.0.0").contains("Web version:WEB 1.0.0"))
        << "a refused image changes nothing";
}

// The report of the last batch: per IP, the cells after the IP.
std::map<QString, QStringList> ReadReport(const QString& path)
{
    QFile file(path);
    std::map<QString, QStringList> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QStringList rows = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& row : rows.mid(1)) {
        QStringList cells = row.split(u',');
        lines[cells.takeFirst()] = cells;
    }
    return lines;
}

// The four devices cover each outcome: one upgrades, one has no web page, one refuses, one is a
// decoder. That gives 1 confirmed, 1 failed and 2 skipped.
TEST_F(UpgradeEndToEnd, EachDeviceIsConfirmedOrSaysWhyAndOnlyFailuresAreRetried)
{
    Open(
        "mac=00:56:54:00:00:01 ip=192.168.1.11 name=a restart=300\n"
        "mac=00:56:54:00:00:02 ip=192.168.1.12 name=b web_version=none\n"
        "mac=00:56:54:00:00:03 ip=192.168.1.13 name=c upgrade=reject\n"
        "mac=00:56:54:00:00:04 ip=192.168.1.14 name=d type=decoder\n",
        4);
    const QString image = Firmware("rom", "WEB2.0");
    // Done means the summary has become a report line and the batch has stopped reporting, waited
    // for up to 60 seconds.
    auto reportDone = [this] {
        return ProcessEventsUntil(
            [this] {
                return window_->SummaryText().startsWith("Upgrade report:") &&
                       !window_->Upgrades().Reporting();
            },
            60s);
    };
    // LastReport is dereferenced, so this is only called after reportDone has succeeded.
    auto report = [this] {
        return ReadReport(QString::fromStdString(window_->Upgrades().LastReport()->Path()));
    };

    Upgrade(kUpgradeRomBrowse, image);
    ASSERT_TRUE(reportDone()) << window_->SummaryText().toStdString();
    EXPECT_TRUE(window_->SummaryText().startsWith(
        "Upgrade report: 1 confirmed, 1 failed, 0 unknown, 2 skipped (update-report-"))
        << window_->SummaryText().toStdString();
    std::map<QString, QStringList> lines = report();
    // mac, name, before, after, result, reason, started, ended
    EXPECT_EQ(lines["192.168.1.11"].mid(2, 4),
              (QStringList{"WEB 1.0.0", "WEB2.0", "confirmed", ""}));
    // mid(4,2) picks the result and reason columns.
    EXPECT_EQ(lines["192.168.1.12"].mid(4, 2),
              (QStringList{"skipped", "has no web page: takes no ROM image"}));
    EXPECT_EQ(lines["192.168.1.13"].mid(4, 2),
              (QStringList{"failed", "Status:Start upgrade failed!"}));
    EXPECT_EQ(lines["192.168.1.14"].mid(4, 2),
              (QStringList{"skipped", "a decoder takes no upgrade"}));
    EXPECT_TRUE(Log().contains("192.168.1.12 has no web page: takes no ROM image, not upgraded"));
    // The device without a web page was skipped before any transfer began.
    EXPECT_EQ(simulator_->countLog("192.168.1.12 tcp:8000 UPGRADE_BEGIN"), 0);

    // The retry takes the failed device alone, with the same file.
    EXPECT_EQ(window_->Upgrades().RetryCount(), 1);
    // After the retry, .13 has begun twice (first batch plus retry) while .11 stays at one. This
    // shows the confirmed device was left out, and the report then holds only .13.
    window_->Dispatch(kRetryFailedUpgradesCommand);
    ASSERT_TRUE(reportDone());
    // Messages from the retry are dropped, so the next Upgrade call sees only its own confirmation
    // question.
    prompts_.messages.clear();
    lines = report();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines["192.168.1.13"].at(4), "failed");
    EXPECT_EQ(simulator_->countLog("192.168.1.13 tcp:8000 UPGRADE_BEGIN"), 2);
    EXPECT_EQ(simulator_->countLog("192.168.1.11 tcp:8000 UPGRADE_BEGIN"), 1);

    // The same image again: the device already on it is left alone.
    Upgrade(kUpgradeRomBrowse, image);
    ASSERT_TRUE(reportDone());
    // .11 already runs WEB2.0 from the first batch, so it is skipped and its UPGRADE_BEGIN count
    // stays at 1.
    EXPECT_EQ(report()["192.168.1.11"].mid(4, 2), (QStringList{"skipped", "already runs WEB2.0"}));
    EXPECT_EQ(simulator_->countLog("192.168.1.11 tcp:8000 UPGRADE_BEGIN"), 1);
}

TEST_F(UpgradeEndToEnd, ItmBatchRunsSideBySideAndAStalledUpgradeEndsWithItsLine)
{
    Open(
        "mac=00:56:54:00:00:01 ip=192.168.1.11 name=a\n"
        "mac=00:56:54:00:00:02 ip=192.168.1.12 name=b\n"
        "mac=00:56:54:00:00:03 ip=192.168.1.13 name=c upgrade=stall\n",
        3);
    // StartBatch does not wait, so the search below is dispatched while the batch runs.
    StartBatch(kUpgradeItmBrowse, Firmware("itm", "V2.0.0"));
    // A search from the table's menu while the stalled upgrade still runs
    // leaves BatchUpgrade, OUT and Search to the batch's end.
    window_->Dispatch(kSearchCommand);
    // The disabled state is checked only while the log has fewer than three lines. Once every
    // device has its line the batch may have ended, and the controls are enabled again.
    if (Log().size() < 3) {
        for (int id : {kBatchUpgradeCommand, kExitCommand, kSearchCommand})
            EXPECT_FALSE(res::FindControl(*window_, id)->isEnabled()) << id;
    }
    EXPECT_TRUE(ProcessEventsUntil([this] { return window_->StatusText() == kAllDone; }, 80s))
        << window_->StatusText().toStdString();
    // The exit control is enabled again after the batch's end.
    EXPECT_TRUE(res::FindControl(*window_, kExitCommand)->isEnabled());
    const QStringList lines = Log();
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "192.168.1.11 Upgrade ITM successful");
    EXPECT_EQ(lines[1], "192.168.1.12 Upgrade ITM successful");
    EXPECT_EQ(lines[2], "192.168.1.13 Upgrade ITM fail:-5") << "a stalled transfer times out";
    EXPECT_EQ(simulator_->countLog("192.168.1.13 tcp:8000 UPGRADE_DATA stalled"), 1);
    for (const char* ip : {"192.168.1.11", "192.168.1.12"})
        EXPECT_TRUE(VersionInfoUntil(ip, " Version:V2.0.0").contains(" Version:V2.0.0")) << ip;
    // The stalled device still reports its old program version.
    EXPECT_TRUE(VersionInfoUntil("192.168.1.13", " Version:V1.0.0").contains(" Version:V1.0.0"));
}

TEST_F(UpgradeEndToEnd, BadPixelCheckShowsTheSimulatorsCount)
{
    // The device's bad-pixel count in the fleet is 37, which the result dialog must show.
    Open("mac=00:56:54:00:00:01 ip=192.168.1.11 badpixels=37 measure=200\n", 1);
    // The first script enters the range 1 to 100 and confirms. The second reads the count from the
    // result dialog and closes it with Rejected. count is captured by reference, so the wait below
    // ends when that dialog appears.
    prompts_.dialogScripts.push_back([](QDialog& dialog) {
        res::Control<QLineEdit>(dialog, kBadPointsMinEdit)->setText("1");
        res::Control<QLineEdit>(dialog, kBadPointsMaxEdit)->setText("100");
        res::Control<QPushButton>(dialog, kOkButton)->click();
        return dialog.result();
    });
    QString count;
    prompts_.dialogScripts.push_back([&count](QDialog& dialog) {
        count = res::Control<QLineEdit>(dialog, kBadPointsCountEdit)->text();
        return int(QDialog::Rejected);
    });
    window_->Dispatch(kDeadPointCommand);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !count.isEmpty(); }, 40s));
    EXPECT_EQ(count, "37");
    EXPECT_TRUE(prompts_.messages.empty()) << prompts_.MessageTexts().join('|').toStdString();
}

// Closing the window while upgrades run against slow devices: the release
// ends the upgrade in flight with its failure line, a ROM worker still waiting
// for its turn starts nothing, no device gets a new image, and the window goes
// without waiting for the devices. The sanitizer build runs this too.
struct ExitCase {
    // The case's name, used in test names and by PrintTo.
    const char* name;
    // Image kind passed to mkfw; "itm" selects the ITM checks below.
    const char* kind;
    // Which browse button the upgrade dialog clicks.
    int browse;
    // Expected log lines, sorted like Log().
    QStringList lines;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.name;
}

// Parameterized over ExitCase, reusing UpgradeEndToEnd's SetUp, Open and helpers.
class ExitDuringBatch : public UpgradeEndToEnd, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitDuringBatch, EndsEveryUpgradeWithItsFailureLine)
{
    const ExitCase& c = GetParam();
    // The defaults line applies delay=800 to every device, slowing them so the window can close
    // mid-upgrade.
    Open(
        "defaults delay=800\n"
        "mac=00:56:54:00:00:01 ip=192.168.1.11 name=a\n"
        "mac=00:56:54:00:00:02 ip=192.168.1.12 name=b\n"
        "mac=00:56:54:00:00:03 ip=192.168.1.13 name=c\n",
        3);
    const bool itm = std::string(c.kind) == "itm";
    StartBatch(c.browse, Firmware(c.kind, "NEW9"));
    // In flight: the first device (every device for ITM) has been reached.
    ASSERT_TRUE(simulator_->waitForLogCount("tcp:8000 UPGRADE_BEGIN", itm ? 3 : 1, 30s));

    // By now ITM has reached all three devices, while ROM has reached only the first. Closing and
    // destroying the window releases the batch.
    window_->close();
    window_.reset();

    // Polls the log until it has as many lines as expected, for up to 20 seconds.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Log().size() == c.lines.size(); }, 20s));
    EXPECT_EQ(Log(), c.lines);
    // ROM devices take turns, so the two waiting devices never began.
    if (!itm) {
        EXPECT_EQ(simulator_->countLog("tcp:8000 UPGRADE_BEGIN"), 1)
            << "later turns started nothing";
    }

    // The library works again after a new start, and no device took the image.
    NetClientApi& client = *bound_.libraries.netClient;
    // The library is started again after the window's release, then asked each device's version
    // with the same credentials on port 8000.
    client.ClientInit(0, nullptr, 0, 0, 0);
    for (const char* ip : {"192.168.1.11", "192.168.1.12", "192.168.1.13"}) {
        if (itm) {
            VersionRecord program{};
            ASSERT_TRUE(client.GetVersion("", ip, "246135", "246135", &program, 8000)) << ip;
            EXPECT_STREQ(program.programVersion, "V1.0.0") << ip;
        } else {
            WebVersionRecord web{};
            ASSERT_TRUE(client.GetWebVersion("", ip, "246135", "246135", &web, 8000)) << ip;
            EXPECT_STREQ(web.webVersion, "WEB 1.0.0") << ip;
        }
    }
    client.ClientExit();
    // No device finished receiving an image anywhere in the fleet.
    EXPECT_EQ(simulator_->countLog("UPGRADE_END"), 0);
}

// Two cases. ITM fails all three in-flight transfers. ROM fails the first device's send, and the
// two waiting devices report no upgrade.
INSTANTIATE_TEST_SUITE_P(UpgradeEndToEnd, ExitDuringBatch,
                         ::testing::Values(ExitCase{"Itm",
                                                    "itm",
                                                    kUpgradeItmBrowse,
                                                    {"192.168.1.11 Upgrade ITM fail:-5",
                                                     "192.168.1.12 Upgrade ITM fail:-5",
                                                     "192.168.1.13 Upgrade ITM fail:-5"}},
                                           ExitCase{"Rom",
                                                    "rom",
                                                    kUpgradeRomBrowse,
                                                    {"192.168.1.11 Status:Send data failed!",
                                                     "192.168.1.12 Status:No upgrade!",
                                                     "192.168.1.13 Status:No upgrade!"}}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             // Names each test from the case, e.g.
                             // "UpgradeEndToEnd/ExitDuringBatch.EndsEveryUpgradeWithItsFailureLine/Itm".
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vistrek::testing
