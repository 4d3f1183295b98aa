// The Dead Point command: its dialog's exchange rules, the detection off the
// window's thread, and what is shown when it returns.
#include <gtest/gtest.h>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <system_error>

#include "BadPointDetections.h"
#include "BadPointsDialog.h"
#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceRowsAndLog.h"
#include "DialogBuilder.h"
#include "ProcessEventsUntil.h"
#include "RecordingLibraries.h"
#include "ScriptedPrompts.h"

namespace vistrek::testing {
namespace {

QLineEdit* Edit(QDialog& dialog, int id)
{
    return res::Control<QLineEdit>(dialog, id);
}

// The refusal shown when an edit does not hold a positive integer, as the cases below expect for
// "12abc", "-3" and an empty edit.
const QString kPositive = QStringLiteral("\u201C请填入一个正整数。\u201D");
// The refusal for a number above an edit's bound, e.g. Range(1024) when the maximum is 1025 and
// Range(10240) when the minimum is 10241.
QString Range(int high)
{
    return QStringLiteral("\u201C请填入一个在0和%1之间的整数。\u201D").arg(high);
}
// Both edits in their ranges, the minimum not below the maximum.
const QString kOrder =
    QStringLiteral("Static BP min must be less than Static BP max: min 0 to 1023, max 1 to 1024!");

// Each case opens a fresh dialog, which starts with the minimum at "0", types both edits and
// presses OK. A refused case must leave the dialog unaccepted, show exactly one warning and select
// the whole text of the edit it blames; an accepted case shows nothing.
TEST(BadPointsDialog, ExchangeRules)
{
    // The cases show that surrounding spaces and tabs are accepted, that the range check for the
    // minimum reports 10240 and for the maximum 1024, and that a number too long for an int is
    // reported as out of range rather than as not a number.
    const struct {
        const char* min;
        const char* max;
        QString message;  // empty: none
        bool accepted;
        // Control id of the edit that holds the selection after a refusal; 0 for an accepted case.
        int refusedEdit;
    } cases[] = {
        {"0", "0", kOrder, false, kBadPointsMinEdit},  // as it opens
        {"5", "5", kOrder, false, kBadPointsMinEdit},
        {"1024", "1024", kOrder, false, kBadPointsMinEdit},  // no maximum lies above
        {"1023", "1024", {}, true, 0},
        {"5", "6", {}, true, 0},
        {" 5\t", "\t6 ", {}, true, 0},
        {"0", "1025", Range(1024), false, kBadPointsMaxEdit},
        {"10241", "6", Range(10240), false, kBadPointsMinEdit},
        {"12abc", "6", kPositive, false, kBadPointsMinEdit},
        {"5", "-3", kPositive, false, kBadPointsMaxEdit},
        {"", "6", kPositive, false, kBadPointsMinEdit},
        {"99999999999999999999999", "6", Range(10240), false, kBadPointsMinEdit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " / " + c.max);
        ScriptedPrompts prompts;
        BadPointsDialog dialog(prompts);
        EXPECT_EQ(Edit(dialog, kBadPointsMinEdit)->text(), "0");
        Edit(dialog, kBadPointsMinEdit)->setText(QString::fromUtf8(c.min));
        Edit(dialog, kBadPointsMaxEdit)->setText(QString::fromUtf8(c.max));
        res::Control<QPushButton>(dialog, kOkButton)->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(prompts.MessageTexts(),
                  c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (c.refusedEdit) {
            EXPECT_EQ(Edit(dialog, c.refusedEdit)->selectedText(),
                      Edit(dialog, c.refusedEdit)->text());
            EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning);
        }
    }
}

class DeadPoint : public ::testing::Test {
protected:
    CallLog calls;
    RecordingDiscovery discovery{calls};
    RecordingNetClient netClient{calls};
    ScriptedPrompts prompts;
    DeviceTableModel table;
    QItemSelectionModel selection{&table};
    bool exiting = false;
    QStringList statusLine;
    std::unique_ptr<BadPointDetections> detections;

    void SetUp() override
    {
        MakeDetections();
        for (int n = 1; n <= 5; ++n)
            AddRow(table, n);
    }

    // Rebuilds the detections with an optional thread starter, so a test can replace how the
    // detection thread starts; the status signal is connected to each new object.
    void MakeDetections(BadPointDetections::StartThread startThread = {})
    {
        detections = std::make_unique<BadPointDetections>(
            discovery, prompts, nullptr, [this] { return exiting; }, nullptr,
            std::move(startThread));
        QObject::connect(detections.get(), &BadPointDetections::statusLineChanged,
                         [this](const QString& text) { statusLine << text; });
    }

    // Queues a script for the input dialog that types both values and presses OK, then runs the
    // command. setStatus fails the test if called, since the tests expect progress only through
    // statusLineChanged.
    void Run(const char* min, const char* max)
    {
        prompts.dialogScripts.push_back([min, max](QDialog& dialog) {
            Edit(dialog, kBadPointsMinEdit)->setText(min);
            Edit(dialog, kBadPointsMaxEdit)->setText(max);
            res::Control<QPushButton>(dialog, kOkButton)->click();
            return dialog.result();
        });
        CommandContext context{
            .owner = nullptr,
            .table = table,
            .selection = selection,
            .discovery = discovery,
            .netClient = netClient,
            .prompts = prompts,
            .setStatus = [](const QString&) { ADD_FAILURE() << "StatusText is kept"; }};
        DetectDeadPoints(context, *detections);
    }
};

TEST_F(DeadPoint, OnlyTheFirstCheckedRowIsTestedAndTheResultsDialogShowsTheCount)
{
    table.SetChecked(1, true);
    table.SetChecked(3, true);
    discovery.detect = [](uint16_t& count, uint16_t&, uint16_t&) {
        count = 37;
        return 1;
    };
    QDialog* shown = nullptr;
    QString title, countText, minText, maxText;
    bool adviceHidden = false, countHidden = true;
    Run("5", "6");
    EXPECT_EQ(statusLine, QStringList{"Detecting bad points...."});
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        shown = &dialog;
        title = dialog.windowTitle();
        countText = Edit(dialog, kBadPointsCountEdit)->text();
        minText = Edit(dialog, kBadPointsMinEdit)->text();
        maxText = Edit(dialog, kBadPointsMaxEdit)->text();
        adviceHidden = res::FindControl(dialog, kBadPointsAdviceLabel)->isHidden();
        countHidden = res::FindControl(dialog, kBadPointsCountEdit)->isHidden();
        return int(QDialog::Rejected);
    });
    // The second status text shows the result was handled, so the results dialog has already run.
    ASSERT_TRUE(ProcessEventsUntil([&] { return statusLine.size() == 2; }));
    EXPECT_EQ(calls.Entries(), std::vector<std::string>{"VISTREK_DetectBadPoints(10.0.0.2,0,5,6)"});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(title, "Detect results");
    EXPECT_EQ(countText, "37");
    EXPECT_EQ(minText, "5");
    EXPECT_EQ(maxText, "6");
    EXPECT_TRUE(adviceHidden);
    EXPECT_FALSE(countHidden);
    EXPECT_EQ(statusLine.back(), "Detect done!");
}

TEST_F(DeadPoint, AFailureShowsItsNumberThenDetectDone)
{
    table.SetChecked(0, true);
    discovery.detect = [](uint16_t&, uint16_t&, uint16_t&) { return -1; };
    Run("1", "2");
    ASSERT_TRUE(ProcessEventsUntil([&] { return statusLine.size() == 2; }));
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Overtime(err_no): -1"});
    EXPECT_EQ(statusLine.back(), "Detect done!");
}

TEST_F(DeadPoint, AThreadThatCannotStartIsToldOnTheStatusLine)
{
    MakeDetections([](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    table.SetChecked(0, true);
    Run("1", "2");
    // processEvents lets any queued status text arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(statusLine, QStringList{"Detect failed,cannot start the detection thread!"});
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_TRUE(calls.Entries().empty());
}

TEST_F(DeadPoint, NothingIsShownOnceTheProgramExitsOrTheWindowIsGone)
{
    table.SetChecked(0, true);
    std::atomic<int> running{0};
    std::atomic<bool> release{false};
    discovery.detect = [&](uint16_t&, uint16_t&, uint16_t&) {
        ++running;
        while (!release)
            std::this_thread::yield();
        return 1;
    };
    Run("1", "2");
    Run("1", "2");
    ASSERT_TRUE(ProcessEventsUntil([&] { return running == 2; })) << "two detections at once";
    exiting = true;
    release = true;
    detections.reset();  // waits for the calls under way
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_EQ(prompts.dialogsRun, 2) << "only the two input dialogs";
    EXPECT_EQ(statusLine, (QStringList{"Detecting bad points....", "Detecting bad points...."}));
}

TEST_F(DeadPoint, CancelOrNoCheckedRowSendsNothing)
{
    // This context is built without setStatus or showSummary. The first call has no checked row
    // and only asks for one to be selected; the second cancels the input dialog. Neither reaches
    // the library or changes the status line.
    CommandContext context{.owner = nullptr,
                           .table = table,
                           .selection = selection,
                           .discovery = discovery,
                           .netClient = netClient,
                           .prompts = prompts};
    DetectDeadPoints(context, *detections);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Please select device to detect!"});
    table.SetChecked(0, true);
    prompts.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    DetectDeadPoints(context, *detections);
    EXPECT_TRUE(calls.Entries().empty());
    EXPECT_TRUE(statusLine.isEmpty());
}

}  // namespace
}  // namespace vistrek::testing
