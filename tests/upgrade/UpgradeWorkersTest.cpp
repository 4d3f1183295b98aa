// The workers, the log and the progress step, without a window: recording
// libraries and a manual sleeper, so no test waits for real time.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include <QSet>
#include <numeric>
#include <thread>

#include "DeviceRecordText.h"
#include "DeviceRowsAndLog.h"
#include "ManualClock.h"
#include "ProcessEventsUntil.h"
#include "RecordingLibraries.h"
#include "ScriptedPrompts.h"
#include "UpgradeBatch.h"
#include "UpgradeLog.h"
#include "UpgradeWorkers.h"

namespace vistrek::testing {
namespace {

using namespace std::chrono_literals;
using Kind = UpgradeWorkers::Kind;

// Both recording libraries write to one CallLog, so the order of calls across discovery and the
// net client can be checked.
class Workers : public ::testing::Test {
protected:
    CallLog calls;
    RecordingDiscovery discovery{calls};
    RecordingNetClient netClient{calls};
    ManualClock clock;
    QTemporaryDir folder;
    // folder is declared before logPath, so it exists when filePath is called.
    std::string logPath = folder.filePath("update.log").toStdString();

    void SetUp() override { CreateEmptyLog(logPath); }

    // The port is 8000 + n, so Job(3) starts with 8003 and Job(1)'s ITM start shows 8001.
    static UpgradeJob Job(int n)
    {
        DeviceRecord record{};
        std::snprintf(record.ip, sizeof record.ip, "10.0.0.%d", n);
        std::snprintf(record.serverName, sizeof record.serverName, "dev%d", n);
        record.mac[5] = uint8_t(n);
        record.dataPort = uint16_t(8000 + n);
        return MakeUpgradeJob(record, "/fw/image", "admin", "secret");
    }
};

// Each case gets its own libraries, clock and empty log, so its calls and sleeps stand alone.
// Polling goes on while the state is 1 and stops at the first other state, so the number of polls
// equals the script's length. Only state 0 restarts the device, and the restart's result picks
// "successful" or "failed". An unknown 42 leaves an empty status on its own; after a 1, the line
// reads "Upgrading Rom...".
TEST_F(Workers, RomStatesGiveOneLineAndRestartOnlyWhenDone)
{
    const struct {
        std::deque<int> states;
        int restart;  // the restart's result, when one is made
        const char* line;
        int restarts;
    } cases[] = {
        {{1, 1, 0}, 1, "10.0.0.1 Status:Upgrade succeed,restart successful!", 1},
        {{0}, 0, "10.0.0.1 Status:Upgrade succeed,restart failed!", 1},
        {{2}, 1, "10.0.0.1 Status:No upgrade!", 0},
        {{-1}, 1, "10.0.0.1 Status:Open ROM file failed!", 0},
        {{-2}, 1, "10.0.0.1 Status:Read ROM file failed!", 0},
        {{-3}, 1, "10.0.0.1 Status:URL nouse", 0},
        {{-4}, 1, "10.0.0.1 Status:Link failed!", 0},
        {{-5}, 1, "10.0.0.1 Status:Send data failed!", 0},
        {{1, -6}, 1, "10.0.0.1 Status:Wrong username or password!", 0},
        {{-7}, 1, "10.0.0.1 Status:Start upgrade failed!", 0},
        {{42}, 1, "10.0.0.1 ", 0},
        {{1, 42}, 1, "10.0.0.1 Status:Upgrading Rom...", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CreateEmptyLog(logPath);
        CallLog caseCalls;
        RecordingDiscovery caseDiscovery{caseCalls};
        RecordingNetClient caseClient{caseCalls};
        caseClient.romStates["10.0.0.1"] = c.states;
        caseDiscovery.restartResults = {c.restart};
        ManualClock caseClock;
        UpgradeWorkers workers(caseDiscovery, caseClient, logPath, caseClock);
        ASSERT_TRUE(workers.Start(Job(1), Kind::kRom));
        ASSERT_TRUE(ProcessEventsUntil([&] { return workers.Running() == 0; }));
        EXPECT_EQ(LogLines(logPath), QStringList{c.line});
        // One restart, for the given MAC and reserved value 0, is expected only in the two cases
        // that end in state 0.
        EXPECT_EQ(caseCalls.Count("VISTREK_Restart(00-00-00-00-00-01,0)"), c.restarts);
        const int polls = caseCalls.Count("TELAV_ClientRomUpgradeState()");
        EXPECT_EQ(polls, int(c.states.size()));
        // Each poll is preceded by a 1000 ms wait that the manual clock records instead of
        // sleeping.
        EXPECT_EQ(caseClock.Sleeps(), std::vector<std::chrono::milliseconds>(polls, 1000ms))
            << "a wait of 1000 ms before every poll";
    }
}

TEST_F(Workers, RomStartTakesEveryJobFieldInOrder)
{
    UpgradeWorkers workers(discovery, netClient, logPath, clock);
    ASSERT_TRUE(workers.Start(Job(3), Kind::kRom));
    ASSERT_TRUE(ProcessEventsUntil([&] { return workers.Running() == 0; }));
    // The first call recorded is the ROM start, with the name, IP, user, password, port and image
    // path in that order.
    EXPECT_EQ(calls.Entries().front(),
              "TELAV_ClientRomUpgradeStart(dev3,10.0.0.3,admin,secret,8003,/fw/image)");
}

TEST_F(Workers, RomUpgradesRunStrictlyOneAfterAnother)
{
    // Each start looks back: the device before must have ended, restart
    // included. (Its line may come later: it is written off the lock.)
    std::vector<int> restartsAtStart;
    std::mutex seen;
    // Each start records how many restarts the log held at that moment. The expected {0, 1} means
    // the second start came only after the first device's restart.
    netClient.onRomStart = [&](const std::string&) {
        std::lock_guard lock(seen);
        restartsAtStart.push_back(calls.Count("VISTREK_Restart("));
    };
    std::atomic<bool> hold{true};
    // While hold is true, every ROM poll reads 1, so the first device keeps polling and never
    // ends.
    netClient.holdRom = [&](const std::string&) { return hold.load(); };
    UpgradeWorkers workers(discovery, netClient, logPath, clock);
    ASSERT_TRUE(workers.Start(Job(1), Kind::kRom));
    ASSERT_TRUE(workers.Start(Job(2), Kind::kRom));
    // Running counts the second worker even though it has not made any library call yet.
    EXPECT_EQ(workers.Running(), 2) << "a worker waiting for its turn counts";
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return calls.Count("TELAV_ClientRomUpgradeState()") >= 5; }));
    EXPECT_EQ(calls.Count("TELAV_ClientRomUpgradeStart("), 1)
        << "the second waits while the first polls";
    hold = false;
    ASSERT_TRUE(ProcessEventsUntil([&] { return workers.Running() == 0; }));
    EXPECT_EQ(restartsAtStart, (std::vector<int>{0, 1}));
    EXPECT_EQ(LogLines(logPath).size(), 2);
}

TEST_F(Workers, ItmUpgradesRunSideBySideAndLogInTheOrderTheyEnd)
{
    // Only device 2 gets a failure result; the other two read the default.
    netClient.itmResults["10.0.0.2"] = -3;
    UpgradeWorkers workers(discovery, netClient, logPath, clock);
    for (int n : {1, 2, 3})
        ASSERT_TRUE(workers.Start(Job(n), Kind::kItm));
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 3; }))
        << "all three in flight at once";
    // Side by side: which worker calls first is the threads' business.
    EXPECT_EQ(calls.Count("TELAV_ClientItmUpgradeStart(10.0.0.1,admin,secret,/fw/image,8001,0)"),
              1);
    // Devices are finished in the order 3, 1, 2, and the test waits for one new log line after
    // each. The log order therefore follows the finish order, not the start order.
    for (const char* ip : {"10.0.0.3", "10.0.0.1", "10.0.0.2"}) {
        const int before = int(LogLines(logPath).size());
        netClient.FinishItm(ip);
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return int(LogLines(logPath).size()) == before + 1; }));
    }
    EXPECT_EQ(workers.Running(), 0);
    EXPECT_EQ(LogLines(logPath),
              (QStringList{"10.0.0.3 Upgrade ITM successful", "10.0.0.1 Upgrade ITM successful",
                           "10.0.0.2 Upgrade ITM fail:-3"}));
    // No restart is expected for any of the three devices.
    EXPECT_EQ(calls.Count("VISTREK_Restart("), 0) << "an ITM upgrade never restarts the device";
}

TEST_F(Workers, StartReturnsOnlyOnceTheWorkerHoldsItsCopy)
{
    UpgradeWorkers workers(discovery, netClient, logPath, clock);
    UpgradeJob job = Job(1);
    ASSERT_TRUE(workers.Start(job, Kind::kItm));
    std::memset(&job, 'x', sizeof job);  // the handler reuses its storage at once
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 1; }));
    netClient.FinishItm("10.0.0.1");
    ASSERT_TRUE(ProcessEventsUntil([&] { return workers.Running() == 0; }));
    EXPECT_EQ(LogLines(logPath), QStringList{"10.0.0.1 Upgrade ITM successful"});
}

TEST_F(Workers, StopEndsWaitingWorkersWithoutStartingThem)
{
    std::atomic<bool> hold{true};
    // hold keeps the first device polling, so the second worker is still waiting for its ROM turn
    // when Stop is called.
    netClient.holdRom = [&](const std::string&) { return hold.load(); };
    auto workers = std::make_unique<UpgradeWorkers>(discovery, netClient, logPath, clock);
    ASSERT_TRUE(workers->Start(Job(1), Kind::kRom));
    ASSERT_TRUE(workers->Start(Job(2), Kind::kRom));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return calls.Count("TELAV_ClientRomUpgradeState()") >= 1; }));
    workers->Stop();
    // The call count is taken after Stop returns and before the workers are destroyed, so the
    // later comparison shows that destruction makes no call either.
    const int callsAtStop = int(calls.Entries().size());
    workers.reset();
    EXPECT_EQ(calls.Count("TELAV_ClientRomUpgradeStart("), 1);
    EXPECT_EQ(int(calls.Entries().size()), callsAtStop) << "no library call after the stop";
    // Each line is written once its worker has given the ROM turn back, so the
    // two may land in either order.
    QStringList lines = LogLines(logPath);
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{"10.0.0.1 Status:Send data failed!", "10.0.0.2 Status:No upgrade!"}));
}

TEST_F(Workers, TextsTooLongForTheirFieldsAreCutAtACharacterBoundary)
{
    // The expected results show a 19-byte limit: "kamera-" plus six two-byte ü is exactly 19 bytes
    // and is kept whole. 30 'u' are cut to 19. A 3-byte character plus 17 'p' (20 bytes) is cut to
    // 19.
    DeviceRecord record{};
    CopyText(record.serverName,
             "kamera-\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC");  // 19 bytes to the 6th ü
    CopyText(record.ip, "10.0.0.1");
    const UpgradeJob job =
        MakeUpgradeJob(record, "/f", QByteArray(30, 'u'), "\xE4\xB8\xAD" + QByteArray(17, 'p'));
    EXPECT_STREQ(job.serverName, "kamera-\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC");
    EXPECT_EQ(std::string(job.userName), std::string(19, 'u'));
    EXPECT_EQ(std::strlen(job.password), 19u);
    // 18 ASCII bytes plus a two-byte ü make 20. The ü is dropped whole, rather than leaving its
    // lone lead byte at byte 19.
    CopyText(record.serverName, "abcdefghijklmnopqr\xC3\xBC");  // ü would end past byte 19
    EXPECT_STREQ(MakeUpgradeJob(record, "/f", "", "").serverName, "abcdefghijklmnopqr");
    // The path field takes 127 bytes; 128 does not fit.
    EXPECT_TRUE(PathFitsJob(QByteArray(127, 'p')));
    EXPECT_FALSE(PathFitsJob(QByteArray(128, 'p')));
}

TEST_F(Workers, ConcurrentWritersGiveWholeLines)
{
    // 200 threads each append "10.0.0.<i> " followed by 200 copies of one letter, all to the same
    // log.
    constexpr int kWriters = 200;
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            // Long enough that a torn write would show.
            AppendLog(logPath,
                      "10.0.0." + std::to_string(i) + " " + std::string(200, 'a' + i % 26) + "\n");
        });
    for (std::thread& writer : writers)
        writer.join();
    const QStringList lines = LogLines(logPath);
    // Exactly 200 lines, each with one space, a body made only of its writer's letter, and a
    // distinct prefix. This rules out records that were split, joined or lost.
    ASSERT_EQ(lines.size(), kWriters);
    QSet<QString> seen;
    for (const QString& line : lines) {
        const QStringList parts = line.split(u' ');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        // mid(7) skips "10.0.0." to leave the writer's number, which picks the letter its body
        // must contain.
        const int i = parts[0].mid(7).toInt();
        EXPECT_EQ(parts[1], QString(200, QChar(u'a' + i % 26)));
        seen.insert(parts[0]);
    }
    EXPECT_EQ(seen.size(), kWriters);
}

TEST_F(Workers, ALogRemovedMidBatchIsMadeAgain)
{
    // After the file is removed, the next append creates it again. It then holds only the line
    // written after the removal.
    ASSERT_TRUE(AppendLog(logPath, "10.0.0.1 is decoder,cannot upgrade!\n", clock));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(logPath)));
    EXPECT_TRUE(AppendLog(logPath, "10.0.0.2 Upgrade ITM successful\n", clock));
    EXPECT_EQ(LogLines(logPath), QStringList{"10.0.0.2 Upgrade ITM successful"});
}

TEST_F(Workers, ALogThatCannotBeWrittenGivesUpAfterBoundedRetries)
{
    // The folder does not exist, so every try fails.
    const std::string nowhere = folder.filePath("missing-folder/update.log").toStdString();
    EXPECT_FALSE(AppendLog(nowhere, "10.0.0.1 Upgrade ITM successful\n", clock));
    const auto sleeps = clock.Sleeps();
    EXPECT_FALSE(sleeps.empty());
    // The retries sleep through the manual clock: at least one sleep, and no more than 2000 ms in
    // total.
    EXPECT_LE(std::accumulate(sleeps.begin(), sleeps.end(), 0ms), 2000ms);
}

TEST_F(Workers, NothingIsWrittenThroughWhatIsNotTheLogItself)
{
    const QString victim = folder.filePath("victim.txt");
    const struct {
        const char* name;
        std::function<void(const std::string&)> place;
    } cases[] = {
        {"a link to another file",
         [&](const std::string& at) {
             ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), at.c_str()), 0);
         }},
        {"a second name of another file",
         [&](const std::string& at) {
             ASSERT_EQ(::link(QFile::encodeName(victim).constData(), at.c_str()), 0);
         }},
        {"a FIFO nobody reads",
         [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("keep me\n");
        file.close();
        // Each case gets its own path, named after the case, so a path left over from one case
        // does not affect the next.
        const std::string at = folder.filePath(QString("log-") + c.name).toStdString();
        c.place(at);
        EXPECT_FALSE(CreateEmptyLog(at));
        EXPECT_EQ(WriteLogRecord(at, "10.0.0.1 Upgrade ITM successful\n", clock),
                  LogOutcome::kRefused);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "keep me\n");
        file.close();
    }
}

TEST_F(Workers, TheCompletionMessageSaysTheLogIsNotAFile)
{
    const std::string at = folder.filePath("linked.log").toStdString();
    // The log path is a link to /dev/null, so no line can land in a regular file.
    ASSERT_EQ(::symlink("/dev/null", at.c_str()), 0);
    ScriptedPrompts prompts;
    UpgradeBatch batch{discovery, netClient, at, clock, clock, prompts, nullptr};
    batch.WatchProgress();
    // The list holds one finished line as text next to the job. Both lines count toward the "2
    // upgrade result line(s)" in the message.
    batch.Start({std::string("10.0.0.2 is decoder,cannot upgrade!\n"), Job(1)},
                UpgradeWorkers::Kind::kItm);
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 1; }));
    netClient.FinishItm("10.0.0.1");
    // The progress is stepped once on each check, so completion is reached without relying on the
    // timer.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        batch.ProgressStep();
        return !batch.UpgradeInProgress();
    }));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(
        prompts.messages[0].text.startsWith(QString::fromStdString(at) + " is not a regular file"));
    EXPECT_TRUE(prompts.messages[0].text.contains("2 upgrade result line(s)"));
}

// The disk fills half-way through a record (a file-size limit stands in for
// it), then room comes back while the writer waits to retry: the record is
// completed from where it stopped, not written again from its start.
TEST_F(Workers, ARecordCutShortIsCompletedNotRepeated)
{
    // The first retry wait lifts the file-size limit, so the writer's next try has room.
    class RoomComesBack final : public Sleeper {
    public:
        void SleepFor(std::chrono::milliseconds) override
        {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
        }
    } sleeper;
    ASSERT_TRUE(AppendLog(logPath, "10.0.0.1 Upgrade ITM successful\n", clock));
    const std::string record = "10.0.0.2 Upgrade ITM fail:-5\n";
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    ::getrlimit(RLIMIT_FSIZE, &original);
    const rlimit halfWay{rlim_t(QFileInfo(QString::fromStdString(logPath)).size() + 10),
                         original.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &halfWay), 0);
    const bool written = AppendLog(logPath, record, sleeper);
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, before);
    EXPECT_TRUE(written);
    EXPECT_EQ(LogLines(logPath),
              (QStringList{"10.0.0.1 Upgrade ITM successful", "10.0.0.2 Upgrade ITM fail:-5"}));
}

// Every status text and every buttons-enabled value the batch emits is collected in order, for the
// tests to compare.
class Progress : public Workers {
protected:
    ScriptedPrompts prompts;
    UpgradeBatch batch{discovery, netClient, logPath, clock, clock, prompts, nullptr};
    QStringList statuses;
    std::vector<bool> buttons;

    void SetUp() override
    {
        Workers::SetUp();
        // The tests step the progress by hand; the timer never comes due.
        batch.ProgressTimer().setInterval(std::chrono::hours(24));
        QObject::connect(&batch, &UpgradeBatch::statusChanged,
                         [this](const QString& text) { statuses << text; });
        QObject::connect(&batch, &UpgradeBatch::upgradeButtonsEnabled,
                         [this](bool enable) { buttons.push_back(enable); });
    }
};

TEST_F(Progress, CountsUnfinishedWorkersThenReportsCompletion)
{
    // With no batch watched, a step emits nothing.
    batch.ProgressStep();
    EXPECT_TRUE(statuses.isEmpty()) << "no batch watched: a tick changes nothing";
    batch.WatchProgress();
    for (int n : {1, 2, 3}) {
        ASSERT_TRUE(batch.Workers().Start(Job(n), Kind::kItm));
        batch.WorkerStarted();
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 3; }));
    batch.ProgressStep();
    netClient.FinishItm("10.0.0.2");
    ASSERT_TRUE(ProcessEventsUntil([&] { return batch.Workers().Running() == 2; }));
    batch.ProgressStep();
    netClient.FinishItm("10.0.0.1");
    netClient.FinishItm("10.0.0.3");
    ASSERT_TRUE(ProcessEventsUntil([&] { return batch.Workers().Running() == 0; }));
    batch.ProgressStep();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Status\uFF1AUpgrading\uFF0Cthere have 3 more"),
                                     QStringLiteral("Status\uFF1AUpgrading\uFF0Cthere have 2 more"),
                                     QStringLiteral("Status\uFF1AAll upgrade done")}));
    // Only the last value enables the buttons, which happens at completion. The timer stops and
    // the batch is no longer in progress.
    EXPECT_EQ(buttons, (std::vector<bool>{false, false, false, true}));
    EXPECT_FALSE(batch.ProgressTimer().isActive());
    EXPECT_FALSE(batch.UpgradeInProgress());
    EXPECT_EQ(LogLines(logPath).size(), 3) << "every line is in before completion";
}

// The worker ends before the first step, and the timer is still running. That single step then
// emits only the completion status and shows no message.
TEST_F(Progress, ABatchDoneBeforeTheFirstTickCompletesAtThatTick)
{
    batch.WatchProgress();
    ASSERT_TRUE(batch.Workers().Start(Job(1), Kind::kRom));
    batch.WorkerStarted();
    ASSERT_TRUE(ProcessEventsUntil([&] { return batch.Workers().Running() == 0; }));
    EXPECT_TRUE(batch.ProgressTimer().isActive());
    batch.ProgressStep();
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Status\uFF1AAll upgrade done")});
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(Progress, LostLogLinesAreToldAtCompletion)
{
    // The log lies in a missing folder, so the one ROM line cannot be written. This second batch
    // shares the fixture's prompts, so the message it shows on completion lands in
    // prompts.messages.
    UpgradeBatch lost{discovery, netClient, folder.filePath("gone/update.log").toStdString(),
                      clock,     clock,     prompts,
                      nullptr};
    lost.WatchProgress();
    ASSERT_TRUE(lost.Workers().Start(Job(1), Kind::kRom));
    lost.WorkerStarted();
    ASSERT_TRUE(ProcessEventsUntil([&] { return lost.Workers().Running() == 0; }));
    lost.ProgressStep();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(
        prompts.messages[0].text.startsWith("1 upgrade result line(s) could not be written"));
}

}  // namespace
}  // namespace vistrek::testing
