/*
 * Checks the main dialog's life cycle and fixed layout: library start-up and release, the upgrade
 * log, keys that must not close the window, focus and tab order, the controls' texts and
 * positions, the clock, and the about entry of the system menu. The fixture's fakes log each
 * library call as a string in calls and answer dialogs from scripts queued in prompts. Tests
 * therefore compare logs and captured texts without any device.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "AboutDialog.h"
#include "DialogBuilder.h"
#include "MainWindowFixture.h"

namespace vistrek::testing {
namespace {

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, BringsLibrariesUpInOrderAndReleasesEachTwiceOnExit)
{
    // Builds the window directly rather than through Open so the start-up calls can be seen:
    // VISTREK_Init comes first, then the client init, which receives the window itself as its
    // handle.
    window = std::make_unique<MainDialog>(discovery, netClient, prompts, LogPath());
    EXPECT_EQ(calls, (CallLog{"VISTREK_Init()", "TELAV_ClientInit(1025,window,0,0,0)"}));
    EXPECT_EQ(netClient.lastWindow, static_cast<void*>(window.get()));

    // Clears the log so only the calls made on exit are compared.
    calls.clear();
    window->show();
    QTest::mouseClick(res::Control<QPushButton>(*window, kExitCommand), Qt::LeftButton);
    EXPECT_TRUE(window->Exiting());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(calls, (CallLog{"TELAV_ClientExit()", "VISTREK_Cleanup()"}));

    // Destroying the window releases both libraries again in reverse order, so each release call
    // appears twice in the log.
    window.reset();
    EXPECT_EQ(calls, (CallLog{"TELAV_ClientExit()", "VISTREK_Cleanup()", "VISTREK_Cleanup()",
                              "TELAV_ClientExit()"}));
}

TEST_F(MainWindow, EmptiesAnExistingUpgradeLogAtStart)
{
    // A non-empty log left by an earlier run must be truncated, not deleted, so the file remains
    // with size 0.
    QFile old(QString::fromStdString(LogPath()));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("192.168.1.10 Status:No upgrade!\n");
    old.close();

    Open();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(LogPath())));
    EXPECT_EQ(QFile(QString::fromStdString(LogPath())).size(), 0);
}

TEST_F(MainWindow, StartsEvenWhenTheLogCannotBeCreated)
{
    const QString unwritable = folder.filePath("missing/dir/update.log");
    // The log path's folder does not exist, yet the libraries still start and the user sees no
    // message.
    window = std::make_unique<MainDialog>(discovery, netClient, prompts, unwritable.toStdString());
    EXPECT_EQ(calls, (CallLog{"VISTREK_Init()", "TELAV_ClientInit(1025,window,0,0,0)"}));
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MainWindow, EscapeAndEnterNeverCloseIt)
{
    Open().show();
    // A QDialog normally closes on Escape and presses its default button on Enter; neither may
    // close this window.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());

    // Key events reach the table only while the window is active.
    QApplication::setActiveWindow(window.get());
    window->TableView().setFocus();
    QTest::keyClick(&window->TableView(), Qt::Key_Return);
    QTest::keyClick(&window->TableView(), Qt::Key_Enter);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Exiting());
}

TEST_F(MainWindow, EnterPressesTheButtonThatHasTheFocus)
{
    Open().show();
    QApplication::setActiveWindow(window.get());
    QWidget* search = res::FindControl(*window, kSearchCommand);
    search->setFocus();
    // With no default button, Return presses the focused Search button, which starts both searches
    // with their waits of 2000 and 1000.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(calls, (CallLog{"VISTREK_Searchcam(2000,callback,0)",
                              "VISTREK_Searchcam_old(1000,callback,0)"}));
}

TEST_F(MainWindow, ClosingBehavesLikeOutAlsoWhileOutIsDisabled)
{
    Open().show();
    // Disables OUT among other buttons; closing the window must still release both libraries.
    window->EnableUpgradeButtons(false);
    ASSERT_FALSE(res::FindControl(*window, kExitCommand)->isEnabled());

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->Exiting());
    EXPECT_EQ(calls, (CallLog{"TELAV_ClientExit()", "VISTREK_Cleanup()"}));
}

struct ExpectedControl {
    int id;
    const char* text;  // nullptr: no text to compare
};

// The window's controls in tab order with the texts a user sees.
const ExpectedControl kMainControls[] = {
    {kExitCommand, "OUT"},
    {kSearchCommand, "Search"},
    {kModifyCommand, "Modify"},
    {kBatchRestartCommand, "BatchRestart"},
    {kBatchResetCommand, "BatchReset"},
    {kBatchUpgradeCommand, "BatchUpgrade"},
    {kOpenWebCommand, "Open WEB"},
    {kVersionInfoCommand, "Version Info"},
    {kSyncTimeCommand, "Syn Time"},
    {kStatusControl, "Status:"},
    {kClockControl, ""},
    {kClockCaptionControl, "Systemtime"},
    {kCheckUsersCommand, "Check users"},
    {kRemoteSetCommand, "Remote set"},
    {kRemoteParamControl, nullptr},
    {kRunTimeCommand, "Run Time"},
    {kDeviceTableControl, nullptr},
    {kDeadPointCommand, "Dead Point"},
    {kSelectAllCommand, "全选"},
};

// Returns the text of a button or a label, and an empty string for any other widget.
QString TextOf(QWidget* control)
{
    if (auto* button = qobject_cast<QPushButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return {};
}

TEST_F(MainWindow, ShowsEveryControlWithItsTextInsideTheWindow)
{
    Open().show();
    EXPECT_EQ(window->windowTitle(), "vistrek");
    // Geometry is relative to the parent, so this rectangle applies to the window's direct
    // children.
    const QRect inside(QPoint(0, 0), window->size());
    for (const ExpectedControl& expected : kMainControls) {
        SCOPED_TRACE(expected.id);
        QWidget* control = res::FindControl(*window, expected.id);
        ASSERT_NE(control, nullptr);
        if (expected.text) {
            EXPECT_EQ(TextOf(control), QString::fromUtf8(expected.text));
        }
        EXPECT_TRUE(inside.contains(control->geometry())) << "outside the window";
    }
    // The remote parameter control exists but stays hidden.
    EXPECT_FALSE(res::FindControl(*window, kRemoteParamControl)->isVisible());
}

TEST_F(MainWindow, NoButtonIsDefaultAndFocusStartsOnOutThenFollowsTheTemplate)
{
    Open().show();
    QApplication::setActiveWindow(window.get());
    // No button is default, which is what lets Enter press the focused button.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    EXPECT_EQ(window->focusWidget(), res::FindControl(*window, kExitCommand));

    std::vector<int> chain;
    QWidget* out = res::FindControl(*window, kExitCommand);
    QWidget* widget = out;
    // Walks the focus chain once round, starting from OUT, and keeps direct children that take Tab
    // focus. The do-while records OUT before the loop can stop on it, and the status and clock
    // labels do not appear in the expected chain.
    do {
        if (widget->focusPolicy() & Qt::TabFocus && widget->parentWidget() == window.get())
            chain.push_back(res::ControlId(*widget));
        widget = widget->nextInFocusChain();
    } while (widget != out);
    EXPECT_EQ(chain,
              (std::vector<int>{kExitCommand, kSearchCommand, kModifyCommand, kBatchRestartCommand,
                                kBatchResetCommand, kBatchUpgradeCommand, kOpenWebCommand,
                                kVersionInfoCommand, kSyncTimeCommand, kCheckUsersCommand,
                                kRemoteSetCommand, kRunTimeCommand, kDeviceTableControl,
                                kDeadPointCommand, kSelectAllCommand}));
}

TEST_F(MainWindow, ClockIsEmptyUntilTheFirstTickThenShowsLocalTime)
{
    Open();
    auto* shown = res::Control<QLabel>(*window, kClockControl);
    EXPECT_EQ(shown->text(), "");
    // The label stays empty until the first tick of the clock timer.
    window->OnTimer(MainDialog::kClockTimer);
    EXPECT_EQ(shown->text(), "2024-02-29 05:13:14");
    EXPECT_EQ(window->CurrentClock().weekday, 5) << "a Thursday; 1 is Sunday";

    // 366 days are 52 weeks and 2 days, so weekday 5 becomes 7; the shown date crosses the leap
    // day and the year end.
    clock.Advance(std::chrono::hours(24 * 366));  // across a year end, into a Saturday
    window->OnTimer(MainDialog::kClockTimer);
    EXPECT_EQ(shown->text(), "2025-03-01 05:13:14");
    EXPECT_EQ(window->CurrentClock().weekday, 7);
}

TEST_F(MainWindow, SystemMenuEndsWithTheAboutEntryWhichOpensTheAboutBox)
{
    Open();
    // The about entry must be the last item, with a separator just before it.
    const QList<QAction*> actions = window->SystemMenu().actions();
    const auto about = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
        return a->text() == QString::fromUtf8("关于 vistrek(&A)...");
    });
    ASSERT_NE(about, actions.end());
    ASSERT_NE(about, actions.begin());
    EXPECT_EQ(about, actions.end() - 1) << "the menu ends with the about entry";
    EXPECT_TRUE((*(about - 1))->isSeparator());

    QString caption, version;
    // The script captures the caption and the label whose text starts with "Vistrek_", then
    // accepts the dialog.
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text().startsWith("Vistrek_"))
                version = label->text();
        return int(QDialog::Accepted);
    });
    (*about)->trigger();
    EXPECT_EQ(caption, QString::fromUtf8("关于 vistrek"));
    EXPECT_EQ(version, "Vistrek_CN_V01.01.01.04");
}

TEST_F(MainWindow, AboutBoxClosesWithOkAndWithEscape)
{
    // Runs once with the OK button and once with Escape; both must hide the box.
    for (bool escape : {false, true}) {
        AboutDialog about;
        about.show();
        if (escape)
            QTest::keyClick(&about, Qt::Key_Escape);
        else
            QTest::mouseClick(res::Control<QPushButton>(about, kOkButton), Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
    }
}

}  // namespace
}  // namespace vistrek::testing
