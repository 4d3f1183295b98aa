// The BatchUpgrade command and its file dialog, with recording libraries,
// scripted prompts and a manual sleeper.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>

#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceRowsAndLog.h"
#include "DialogBuilder.h"
#include "LoginDialog.h"
#include "ManualClock.h"
#include "ProcessEventsUntil.h"
#include "RecordingLibraries.h"
#include "ScriptedPrompts.h"
#include "UpgradeBatch.h"
#include "UpgradeCommand.h"
#include "UpgradeFileDialog.h"
#include "UpgradeLog.h"

namespace vistrek::testing {
namespace {

using namespace std::chrono_literals;

// Browses the given rows (the file each picker returns, empty: cancelled),
// optionally types a path into an edit, then presses OK.
ScriptedPrompts::DialogScript ChooseFiles(ScriptedPrompts& prompts,
                                          std::vector<std::pair<int, QString>> browses,
                                          std::function<void(QDialog&)> edit = {})
{
    // Captures prompts by reference and browses by value. Each browse pushes its file onto
    // pickedFiles just before clicking that button. An empty QString stands for a cancelled
    // picker.
    return [&prompts, browses, edit](QDialog& dialog) {
        for (const auto& [button, file] : browses) {
            prompts.pickedFiles.push_back(file);
            res::Control<QPushButton>(dialog, button)->click();
        }
        if (edit)
            edit(dialog);
        res::Control<QPushButton>(dialog, kOkButton)->click();
        // Returns the result that OK left on the dialog: 0 when the dialog refused to accept, as
        // in OkWithoutASuccessfulBrowseStaysOpen.
        return dialog.result();
    };
}

int Cancel(QDialog& dialog)
{
    // Clicks the dialog's own cancel button, so its reject path runs instead of a result simply
    // being returned.
    res::Control<QPushButton>(dialog, kCancelButton)->click();
    return dialog.result();
}

// The login prompt accepted as it opens, with its preset account.
int AcceptLogin(QDialog& dialog)
{
    // Fails the test when the dialog reached at this point is not the login prompt, so an
    // out-of-order script shows up here. It then returns Accepted without touching the dialog.
    EXPECT_NE(qobject_cast<LoginDialog*>(&dialog), nullptr);
    return QDialog::Accepted;
}

// The manual clock, with a gate in front of the gaps between starts: while it
// is closed the batch's walk waits there, and only there.
class GatedSleeper final : public Sleeper {
public:
    explicit GatedSleeper(ManualClock& clock) : clock_(clock) {}
    void SleepFor(std::chrono::milliseconds duration) override
    {
        // Only the gap between starts is gated. Every other duration goes straight to the manual
        // clock.
        if (duration == UpgradeBatch::kStartGap) {
            std::unique_lock lock(mutex_);
            // waiting_ counts the threads parked at the gate. Waiting() reads it, so a test can
            // tell the walk has reached the gap.
            ++waiting_;
            // The predicate form rechecks open_ after each wakeup, so spurious wakeups and an
            // Open() made before the wait both behave correctly.
            opened_.wait(lock, [&] { return open_; });
            --waiting_;
        }
        // Every sleep, gated or not, is passed to the manual clock, and clock.Sleeps() counts them
        // there.
        clock_.SleepFor(duration);
    }
    void Close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Notifying after the lock is released means the woken walk does not block on mutex_ again
        // at once.
        opened_.notify_all();
    }
    bool Waiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }

private:
    ManualClock& clock_;
    std::mutex mutex_;
    std::condition_variable opened_;
    // Open by default, so tests that never call Close() see a plain manual clock.
    bool open_ = true;
    int waiting_ = 0;
};

// Members are built in declaration order: the recorders and clock before batch, which is built
// from them, and folder before logPath, rom and itm, which are paths inside it.
class BatchUpgradeCommand : public ::testing::Test {
protected:
    CallLog calls;
    RecordingDiscovery discovery{calls};
    RecordingNetClient netClient{calls};
    ScriptedPrompts prompts;
    ManualClock clock;
    GatedSleeper sleeper{clock};
    QTemporaryDir folder;
    std::string logPath = folder.filePath("update.log").toStdString();
    DeviceTableModel table;
    QItemSelectionModel selection{&table};
    UpgradeBatch batch{discovery, netClient, logPath, sleeper, clock, prompts, nullptr};
    QStringList statuses;
    std::vector<bool> buttons;
    bool focused = false;
    QString rom = folder.filePath("web.rom");
    QString itm = folder.filePath("app.itm");

    void SetUp() override
    {
        // The tests step the progress by hand; the timer never comes due.
        batch.ProgressTimer().setInterval(std::chrono::hours(24));
        // The log starts out empty in each test, so LogLines returns only lines written by this
        // test's batch.
        CreateEmptyLog(logPath);
        // Both images exist with non-empty content, so only the cases that point at other paths
        // fail to open.
        for (const QString& path : {rom, itm}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("image");
        }
        // Status texts from the batch and from the command's setStatus go into one list, in the
        // order they arrive.
        QObject::connect(&batch, &UpgradeBatch::statusChanged,
                         [this](const QString& text) { statuses << text; });
        // Every change of the buttons' enabled state is recorded. {false} means they were disabled
        // once and not re-enabled yet.
        QObject::connect(&batch, &UpgradeBatch::upgradeButtonsEnabled,
                         [this](bool enable) { buttons.push_back(enable); });
    }

    // Builds a fresh context on each call, with callbacks that record into the fixture, and runs
    // the command once. Some tests call it twice to try a second batch.
    void Run()
    {
        CommandContext context{.owner = nullptr,
                               .table = table,
                               .selection = selection,
                               .discovery = discovery,
                               .netClient = netClient,
                               .prompts = prompts,
                               .setStatus = [this](const QString& text) { statuses << text; },
                               .focusTable = [this] { focused = true; }};
        BatchUpgrade(context, batch);
    }

    void Check(std::initializer_list<int> rows)
    {
        for (int row : rows)
            table.SetChecked(row, true);
    }

    // Queues the two dialogs that one upgrade opens, in order: the file dialog, which browses one
    // file and presses OK, then the login prompt.
    void ScriptUpgrade(int browseButton, const QString& file)
    {
        prompts.dialogScripts.push_back(ChooseFiles(prompts, {{browseButton, file}}));
        prompts.dialogScripts.push_back(AcceptLogin);
    }

    bool WorkersDone()
    {
        // Both conditions are needed: with only the first, a worker that the walk starts after the
        // check would be missed.
        return ProcessEventsUntil(
            [&] { return batch.Workers().Running() == 0 && !batch.Workers().Starting(); });
    }
    bool WalkDone()
    {
        // The walk is done once the batch starts no more workers. Workers may still be running.
        return ProcessEventsUntil([&] { return !batch.Workers().Starting(); });
    }
};

TEST_F(BatchUpgradeCommand, RomBatchStartsAServerEvery100msAndLogsDecodersWhileWalking)
{
    AddRow(table, 1, 2);
    AddRow(table, 2);
    AddRow(table, 3, 2);
    AddRow(table, 4);
    AddRow(table, 5);
    Check({0, 1, 2, 3});
    std::atomic<bool> hold{true};  // the servers finish after the walk, as devices do
    // While holdRom returns true the ROM workers stay busy, so the walk ends before any of them.
    netClient.holdRom = [&](const std::string&) { return hold.load(); };
    ScriptUpgrade(kUpgradeRomBrowse, rom);
    Run();
    // Only the walk is awaited here. The workers are still held, so the in-progress state can be
    // checked.
    ASSERT_TRUE(WalkDone());
    hold = false;
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Are you sure to upgrade this device?"});
    EXPECT_EQ(prompts.messages[0].buttons, Prompts::Buttons::OkCancel);
    EXPECT_TRUE(batch.ProgressTimer().isActive());
    EXPECT_TRUE(batch.UpgradeInProgress());
    EXPECT_EQ(buttons, (std::vector<bool>{false}));
    ASSERT_TRUE(WorkersDone());
    const QStringList lines = LogLines(logPath);
    // Four lines: two for the decoders and one for each upgraded device, dev2 and dev4.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"10.0.0.1 is decoder,cannot upgrade!",
                                            "10.0.0.3 is decoder,cannot upgrade!"}))
        << "decoder lines come from the walk, before any worker's";
    EXPECT_EQ(calls.Count("TELAV_ClientRomUpgradeStart(dev2,10.0.0.2,246135,246135,8002," +
                          rom.toStdString() + ")"),
              1);
    EXPECT_EQ(calls.Count("TELAV_ClientRomUpgradeStart(dev4,"), 1);
    EXPECT_EQ(calls.Count("TELAV_ClientRomUpgradeStart(dev5,"), 0) << "unchecked";
    EXPECT_EQ(calls.Count("TELAV_ClientItmUpgradeStart("), 0);
    const auto sleeps = clock.Sleeps();
    // Two servers started, so two 100 ms gaps: one for dev2 and one for dev4. The decoders and the
    // unchecked dev5 add none.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 100ms), 2) << "one gap per started server";
}

TEST_F(BatchUpgradeCommand, TheWalkNeverHoldsTheWindowAndTheBatchEndsWithItsLastLine)
{
    AddRow(table, 1);
    AddRow(table, 2, 2);
    Check({0, 1});
    sleeper.Close();
    ScriptUpgrade(kUpgradeItmBrowse, itm);
    Run();  // returns while the walk waits in its first gap
    EXPECT_TRUE(batch.UpgradeInProgress());
    EXPECT_EQ(buttons, (std::vector<bool>{false}));
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 1; }));
    netClient.FinishItm("10.0.0.1");
    ASSERT_TRUE(ProcessEventsUntil([&] { return batch.Workers().Running() == 0; }));
    // The walk is parked at the gate, so the decoder's line is not in the log yet.
    ASSERT_TRUE(sleeper.Waiting());
    // No worker is running, but a progress step taken while the walk is parked must not report the
    // batch as done.
    batch.ProgressStep();
    EXPECT_TRUE(statuses.isEmpty()) << "the decoder's line is still to come";
    EXPECT_TRUE(batch.UpgradeInProgress());

    // Opening the gate lets the walk write the decoder's line and finish. Only the next progress
    // step reports completion.
    sleeper.Open();
    ASSERT_TRUE(WalkDone());
    batch.ProgressStep();
    EXPECT_EQ(statuses, QStringList{"Status\uFF1AAll upgrade done"});
    // The worker's line comes before the decoder's, the reverse of the first test's order, because
    // the gate held back the walk.
    EXPECT_EQ(LogLines(logPath), (QStringList{"10.0.0.1 Upgrade ITM successful",
                                              "10.0.0.2 is decoder,cannot upgrade!"}));
}

TEST_F(BatchUpgradeCommand, ADeviceListedTwiceIsUpgradedOnceAndItsOtherRowSaysSo)
{
    AddRow(table, 1);
    AddRow(table, 1);  // answered both search dialects
    AddRow(table, 2);
    Check({0, 1, 2});
    ScriptUpgrade(kUpgradeItmBrowse, itm);
    Run();
    ASSERT_TRUE(WalkDone());
    // A started worker makes its library call on its own thread.
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 2; }));
    EXPECT_EQ(calls.Count("TELAV_ClientItmUpgradeStart(10.0.0.1,"), 1);
    EXPECT_EQ(calls.Count("TELAV_ClientItmUpgradeStart(10.0.0.2,"), 1);
    for (const char* ip : {"10.0.0.1", "10.0.0.2"})
        netClient.FinishItm(ip);
    ASSERT_TRUE(WorkersDone());
    QStringList lines = LogLines(logPath);
    // The walk and the workers write concurrently, so the lines are sorted; their order is not
    // under test.
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{"10.0.0.1 Upgrade ITM successful",
                           "10.0.0.1 is the same device as 10.0.0.1 (00-56-54-00-00-01), one "
                           "upgrade per device",
                           "10.0.0.2 Upgrade ITM successful"}));
}

TEST_F(BatchUpgradeCommand, ANewBatchWaitsForTheLastOnesReport)
{
    AddRow(table, 1);
    Check({0});
    ScriptUpgrade(kUpgradeItmBrowse, itm);
    Run();
    // The worker has started, but the device has no log line yet, so the first batch's report is
    // still incomplete.
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 1; }));
    // Clearing the messages leaves only the second Run's refusal to compare.
    prompts.messages.clear();
    Run();  // from the table's menu, say, while the device has no line yet
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{"The last upgrade batch is still confirming its devices; start the "
                          "next one once its report is complete."});
    netClient.FinishItm("10.0.0.1");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !batch.Reporting(); }));
    // Still one start: the refused second Run started nothing.
    EXPECT_EQ(calls.Count("TELAV_ClientItmUpgradeStart("), 1);
}

TEST_F(BatchUpgradeCommand, AMacAnsweringFromAnotherIpIsAnotherDevice)
{
    // A cloned or forged MAC must not keep the real device from its upgrade.
    AddRow(table, 1);
    DeviceAnswer clone;
    clone.deviceType = 1;
    clone.serverName = "clone";
    clone.ip = "10.0.0.9";
    // The same MAC as row 0's device, as the same-device line in the previous test shows, but at
    // another IP.
    clone.mac = {0, 0x56, 0x54, 0, 0, 1};
    clone.dataPort = 8001;
    AddDeviceRow(table, clone);
    Check({0, 1});
    ScriptUpgrade(kUpgradeItmBrowse, itm);
    Run();
    ASSERT_TRUE(WalkDone());
    // A started worker makes its library call on its own thread.
    ASSERT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 2; }));
    // A matching MAC alone does not merge rows: both IPs get a start.
    EXPECT_EQ(calls.Count("TELAV_ClientItmUpgradeStart(10.0.0.1,"), 1);
    EXPECT_EQ(calls.Count("TELAV_ClientItmUpgradeStart(10.0.0.9,"), 1);
    for (const char* ip : {"10.0.0.1", "10.0.0.9"})
        netClient.FinishItm(ip);
    ASSERT_TRUE(WorkersDone());
}

TEST_F(BatchUpgradeCommand, TheLastSuccessfulBrowseDecidesTheKind)
{
    // Each case browses twice. The expected kind follows the last browse that returned a file; in
    // the second case the ITM browse is cancelled, so ROM stays.
    const struct {
        std::vector<std::pair<int, QString>> browses;
        const char* started;
        QString path;
    } cases[] = {
        {{{kUpgradeItmBrowse, itm}, {kUpgradeRomBrowse, rom}}, "TELAV_ClientRomUpgradeStart(", rom},
        {{{kUpgradeRomBrowse, rom}, {kUpgradeItmBrowse, QString()}},
         "TELAV_ClientRomUpgradeStart(",
         rom},
        {{{kUpgradeRomBrowse, rom}, {kUpgradeItmBrowse, itm}}, "TELAV_ClientItmUpgradeStart(", itm},
    };
    AddRow(table, 1);
    Check({0});
    for (const auto& c : cases) {
        prompts.dialogScripts.push_back(ChooseFiles(prompts, c.browses));
        prompts.dialogScripts.push_back(AcceptLogin);
        // The cases share one fixture, so each case compares against the count taken before its
        // own Run.
        const int before = calls.Count(c.started);
        Run();
        ASSERT_TRUE(ProcessEventsUntil([&] { return calls.Count(c.started) == before + 1; }));
        bool withPath = false;
        // Looks for a start call of the expected kind (rfind at 0 tests the prefix) whose
        // arguments contain the chosen path.
        for (const std::string& call : calls.Entries())
            withPath |= call.rfind(c.started, 0) == 0 &&
                        call.find(c.path.toStdString()) != std::string::npos;
        EXPECT_TRUE(withPath);
        netClient.FinishItm("10.0.0.1");
        // Each case's worker ends before the next case runs the command again.
        ASSERT_TRUE(WorkersDone());
    }
}

TEST_F(BatchUpgradeCommand, EveryCancelAndEveryUnopenableFileStartsNothing)
{
    AddRow(table, 1);
    AddRow(table, 2, 2);
    Check({0, 1});
    const QString folderPath = folder.path();
    // A FIFO never opens for reading without a writer: a blocking open
    // would hang the window for good.
    const QString fifo = folder.filePath("chosen-by-mistake.rom");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Images whose header names the other flow's kind.
    const QString itmNamedRom = folder.filePath("app.rom");
    const QString romNamedItm = folder.filePath("web.itm");
    // Each file's name suggests one kind while its header carries the other kind: 2 in the .rom, 1
    // in the .itm. The expected messages below confirm that 2 is ITM and 1 is ROM.
    for (const auto& [path, kind] : {std::pair{itmNamedRom, 2}, std::pair{romNamedItm, 1}}) {
        QFile image(path);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        // An 80-byte header, zero except for a four-character tag at offset 0, the kind at 4, the
        // value 1 at 5 and two characters at 16.
        QByteArray header(80, '\0');
        header.replace(0, 4, "VTFW");
        header[4] = char(kind);
        header[5] = 1;
        header.replace(16, 2, "V9");
        image.write(header);
    }
    const struct {
        const char* name;
        std::vector<int> answers;  // confirmation
        std::vector<ScriptedPrompts::DialogScript> dialogs;
        QStringList messages;
    } cases[] = {
        {"confirmation cancelled",
         {Prompts::kCancel},
         {},
         {"Are you sure to upgrade this device?"}},
        {"file dialog cancelled", {}, {Cancel}, {"Are you sure to upgrade this device?"}},
        {"login cancelled",
         {},
         {ChooseFiles(prompts, {{kUpgradeRomBrowse, rom}}), Cancel},
         {"Are you sure to upgrade this device?"}},
        {"missing file",
         {},
         {ChooseFiles(prompts, {{kUpgradeRomBrowse, rom + ".gone"}}), AcceptLogin},
         {"Are you sure to upgrade this device?", "Open file failed!"}},
        {"emptied path",
         {},
         {ChooseFiles(prompts, {{kUpgradeRomBrowse, rom}},
                      [](QDialog& d) { res::Control<QLineEdit>(d, kUpgradeRomEdit)->clear(); }),
          AcceptLogin},
         {"Are you sure to upgrade this device?", "Open file failed!"}},
        {"a folder",
         {},
         {ChooseFiles(prompts, {{kUpgradeRomBrowse, folderPath}}), AcceptLogin},
         {"Are you sure to upgrade this device?", "Open file failed!"}},
        {"a FIFO",
         {},
         {ChooseFiles(prompts, {{kUpgradeRomBrowse, fifo}}), AcceptLogin},
         {"Are you sure to upgrade this device?", "Open file failed!"}},
        {"an ITM image as the ROM",
         {},
         {ChooseFiles(prompts, {{kUpgradeRomBrowse, itmNamedRom}}), AcceptLogin},
         {"Are you sure to upgrade this device?",
          "This file is an ITM image: choose it with the ITM browse button to send it."}},
        {"a ROM image as the ITM",
         {},
         {ChooseFiles(prompts, {{kUpgradeItmBrowse, romNamedItm}}), AcceptLogin},
         {"Are you sure to upgrade this device?",
          "This file is a ROM image: choose it with the ROM browse button to send it."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        // The queues are reset for each case, so a case that stops early leaves no script for the
        // next one.
        prompts.messageAnswers.assign(c.answers.begin(), c.answers.end());
        prompts.dialogScripts.assign(c.dialogs.begin(), c.dialogs.end());
        Run();
        EXPECT_EQ(prompts.MessageTexts(), c.messages);
        // No script is left over: the command opened every dialog the case queued before it
        // stopped.
        EXPECT_TRUE(prompts.dialogScripts.empty());
        EXPECT_FALSE(batch.ProgressTimer().isActive());
        EXPECT_TRUE(LogLines(logPath).isEmpty());
        // Nothing reached the library in any case.
        EXPECT_TRUE(calls.Entries().empty());
        EXPECT_TRUE(buttons.empty());
    }
}

TEST_F(BatchUpgradeCommand, APathTooLongForTheJobIsRefusedBeforeAnythingStarts)
{
    // Two 60-character folder names plus /web.rom make the part inside the temporary folder 129
    // characters long.
    const QString deep = folder.filePath(QString(60, u'd') + "/" + QString(60, u'e'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longRom = deep + "/web.rom";
    ASSERT_TRUE(QFile::copy(rom, longRom));
    AddRow(table, 1);
    Check({0});
    ScriptUpgrade(kUpgradeRomBrowse, longRom);
    Run();
    // Two messages: the confirmation, then the refusal that names the path.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_TRUE(prompts.messages[1].text.startsWith("The upgrade file's path is too long"));
    EXPECT_TRUE(prompts.messages[1].text.contains(longRom));
    EXPECT_FALSE(batch.ProgressTimer().isActive());
    EXPECT_TRUE(calls.Entries().empty());
}

TEST_F(BatchUpgradeCommand, OnlyDecodersChecked_LinesButNoWorkerAndButtonsStayEnabled)
{
    AddRow(table, 1, 2);
    // Type 7 is refused as a decoder just like type 2, as the expected lines show.
    AddRow(table, 2, 7);
    Check({0, 1});
    ScriptUpgrade(kUpgradeItmBrowse, itm);
    Run();
    ASSERT_TRUE(WalkDone());
    EXPECT_EQ(LogLines(logPath), (QStringList{"10.0.0.1 is decoder,cannot upgrade!",
                                              "10.0.0.2 is decoder,cannot upgrade!"}));
    // No worker was started, so the buttons were never disabled.
    EXPECT_TRUE(buttons.empty());
    batch.ProgressStep();
    // A batch of only decoders sets no status on a progress step.
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(calls.Entries().empty());
}

TEST_F(BatchUpgradeCommand, NothingCheckedAsksForADevice)
{
    AddRow(table, 1);
    Run();
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Please select device to upgrade!"});
    // The command also moves focus to the table through focusTable.
    EXPECT_TRUE(focused);
}

TEST(UpgradeFile, OkWithoutASuccessfulBrowseStaysOpen)
{
    ScriptedPrompts prompts;
    UpgradeFileDialog dialog(prompts);
    res::Control<QLineEdit>(dialog, kUpgradeRomEdit)->setText("/typed/by/hand.rom");
    // An empty picked file cancels the browse, so the hand-typed path alone cannot satisfy OK.
    prompts.pickedFiles.push_back(QString());
    res::Control<QPushButton>(dialog, kUpgradeRomBrowse)->click();  // cancelled
    res::Control<QPushButton>(dialog, kOkButton)->click();
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Please select upgrade file!"});
    // 0 is the value of QDialog::Rejected: the dialog stayed open instead of accepting.
    EXPECT_EQ(dialog.result(), 0);
    // With no successful browse, the dialog keeps its initial kind: titled ITM, isItm 1 and no
    // file chosen.
    EXPECT_EQ(dialog.windowTitle(), "ITM");
    EXPECT_EQ(dialog.isItm, 1);
    EXPECT_EQ(dialog.fileChosen, 0);
}

TEST(UpgradeFile, EditedPathsAreWhatTheCallerReceives)
{
    ScriptedPrompts prompts;
    UpgradeFileDialog dialog(prompts);
    prompts.pickedFiles = {"/fw/a.itm"};
    res::Control<QPushButton>(dialog, kUpgradeItmBrowse)->click();
    // An edit made after the browse still counts: ChosenPath returns the edit's current text, not
    // the picked file.
    res::Control<QLineEdit>(dialog, kUpgradeItmEdit)->setText("/fw/b.itm");
    res::Control<QLineEdit>(dialog, kUpgradeRomEdit)->setText("/fw/ignored.rom");
    res::Control<QPushButton>(dialog, kOkButton)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenPath(), "/fw/b.itm");
    // The ROM edit's text stays in romPath but is not the chosen path, because the ITM browse
    // decided the kind.
    EXPECT_EQ(dialog.romPath, "/fw/ignored.rom");
}

}  // namespace
}  // namespace vistrek::testing
