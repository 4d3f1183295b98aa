/*
 * Checks the search command and the table's context menu. It covers both search calls with their
 * waits, the locked buttons and status text while they run, and failure messages. It also covers
 * the menu's items and how they run, repaint batching as answers arrive, and double-click to
 * modify. The fake discovery calls duringSearch on the searching thread, so tests read window
 * state from there only through OnUiThread. A search empties the table and its highlight first, so
 * tests highlight rows again after one.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "DialogBuilder.h"
#include "MainWindowFixture.h"

namespace vistrek::testing {
namespace {

using Search = MainWindowFixture;

// Reads the three buttons a search locks; they must be all enabled or all disabled, and the
// function returns whether all are enabled.
bool SearchButtonsEnabled(MainDialog& window)
{
    bool any = false, all = true;
    for (int id : {kBatchUpgradeCommand, kExitCommand, kSearchCommand}) {
        const bool enabled = res::FindControl(window, id)->isEnabled();
        any |= enabled;
        all &= enabled;
    }
    EXPECT_EQ(any, all) << "the three buttons go together";
    return all;
}

TEST_F(Search, RunsBothSearchesWithTheirWaitsAndLocksTheButtonsMeanwhile)
{
    Open();
    discovery.currentAnswers = Devices(2);
    QStringList statusDuring;
    std::vector<bool> enabledDuring;
    // Each sample is taken while a search call runs, so every sample must show the searching text
    // and locked buttons.
    discovery.duringSearch = [&] {
        OnUiThread([&] {
            statusDuring << window->StatusText();
            enabledDuring.push_back(SearchButtonsEnabled(*window));
        });
    };
    window->Dispatch(kSearchCommand);

    // 2000 and 1000 are the waits passed to the current and the older search, called in that
    // order.
    EXPECT_EQ(calls, (CallLog{"VISTREK_Searchcam(2000,callback,0)",
                              "VISTREK_Searchcam_old(1000,callback,0)"}));
    EXPECT_EQ(statusDuring, QStringList(2, "Status:searching device..."));
    EXPECT_EQ(enabledDuring, (std::vector<bool>{false, false}));
    EXPECT_EQ(window->StatusText(), "Status:search done!");
    EXPECT_TRUE(SearchButtonsEnabled(*window));
    EXPECT_EQ(window->Table().rowCount(), 2);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(Search, AFailedSearchIsReportedAndTheOtherStillRuns)
{
    // current and older are the fake results of the two calls; 0 makes a call report failure.
    struct Case {
        int current, older;
        QStringList messages;
    } cases[] = {
        {0, 1, {"VISTREK_Searchcam failed!"}},
        {1, 0, {"VISTREK_Searchcam_old failed!"}},
        {0, 0, {"VISTREK_Searchcam failed!", "VISTREK_Searchcam_old failed!"}},
    };
    for (const Case& c : cases) {
        discovery.searchResult = c.current;
        discovery.searchOldResult = c.older;
        discovery.olderAnswers = Devices(1);
        OpenWith(Devices(2));
        // Drops any message left by the search OpenWith ran, so only this search's messages count.
        prompts.messages.clear();
        window->Dispatch(kSearchCommand);
        EXPECT_EQ(prompts.MessageTexts(), c.messages);
        // Even a failing call keeps the rows its answers added: two current answers and one older
        // answer give three rows in every case.
        EXPECT_EQ(window->Table().rowCount(), 3) << "rows that arrived stay";
        EXPECT_EQ(window->StatusText(), "Status:search done!");
    }
}

TEST_F(Search, TableMenuListsTheCommandsAndOnlyWithAHighlightedRow)
{
    OpenWith(Devices(2));
    // No menu is made at all while no row is highlighted.
    EXPECT_EQ(window->MakeTableMenu(), nullptr);

    Highlight({1});
    std::unique_ptr<QMenu> menu = window->MakeTableMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? "-" : action->text());
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(items, (QStringList{"Search dev", "Modify param", "-", "Open Web", "Remote Set", "-",
                                  "Synchron time", "Check users", "Show version", "-", "Exit", "-",
                                  "Change password...", "-", "Export inventory...",
                                  "Missing devices...", "-", "Retry failed upgrades..."}));
}

TEST_F(Search, MenuItemsRunTheirCommandEvenWhileTheButtonIsDisabled)
{
    OpenWith(Devices(2));
    Highlight({0});
    // The buttons are disabled, yet the Search dev item still dispatches its command.
    window->EnableUpgradeButtons(false);
    std::unique_ptr<QMenu> menu = window->MakeTableMenu();
    for (QAction* action : menu->actions())
        if (action->text() == "Search dev")
            window->Dispatch(action->data().toInt());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "VISTREK_Searchcam(2000,callback,0)");

    Highlight({0});  // the search emptied the table and its highlight
    window->EnableUpgradeButtons(false);
    std::unique_ptr<QMenu> again = window->MakeTableMenu();
    ASSERT_NE(again, nullptr);
    for (QAction* action : again->actions())
        if (action->text() == "Exit")
            window->Dispatch(action->data().toInt());
    EXPECT_TRUE(window->Exiting());
}

TEST_F(Search, RightClickShowsTheMenuAndRunsTheChosenItem)
{
    OpenWith(Devices(2));
    window->show();
    QTableView& view = window->TableView();

    // Emitting the signal runs the same slot a right click does; with no highlight, no popup
    // opens.
    emit view.customContextMenuRequested(QPoint(5, 5));  // nothing highlighted: no menu
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    Highlight({0});
    // Chooses "Search dev" in the menu once it is up (or closes whatever
    // menu is shown, so the test cannot hang in the menu's loop).
    QString shownFirst;
    // The menu runs its own loop inside the emit below, so this timer fires from within that loop
    // every 10 ms and gives up after 100 ticks.
    QTimer chooser;
    int ticks = 0;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(top);
            if (!menu || !menu->isVisible())
                continue;
            shownFirst = menu->actions().first()->text();
            for (QAction* action : menu->actions())
                if (action->text() == "Search dev")
                    action->trigger();
            menu->close();
        }
        if (++ticks > 100)
            chooser.stop();
    });
    chooser.start(10);
    emit view.customContextMenuRequested(QPoint(5, 5));
    chooser.stop();
    EXPECT_EQ(shownFirst, "Search dev");
    EXPECT_EQ(calls, (CallLog{"VISTREK_Searchcam(2000,callback,0)",
                              "VISTREK_Searchcam_old(1000,callback,0)"}));
}

TEST_F(Search, RowsAreDrawnAsTheyArriveButNotRepaintedForEveryRow)
{
    struct PaintCounter : QObject {
        // The count is atomic because the searching thread reads it in the second part while the
        // UI thread adds to it.
        std::atomic<int> paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 for anything else; returning false
            // lets every event through.
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    Open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->TableView().viewport()->installEventFilter(&counter);

    discovery.currentAnswers = Devices(1000);  // all at once
    window->Dispatch(kSearchCommand);
    EXPECT_GE(counter.paints, 1);
    // 1000 rows arriving at once must cause at least one repaint but fewer than 20, which shows
    // that repaints are batched rather than made per row.
    EXPECT_LT(counter.paints, 20) << "a repaint per row grows with the table";

    // One answer alone, and nothing after it while the search goes on: the
    // searching thread holds the search open until the row has been drawn.
    counter.paints = 0;
    discovery.currentAnswers = Devices(1);
    bool drawnWhileSearching = false;
    discovery.duringSearch = [&] {
        // Spins for at most 10 seconds, so a UI thread that never paints fails the test instead of
        // hanging it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (counter.paints == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        drawnWhileSearching = counter.paints > 0;
    };
    window->Dispatch(kSearchCommand);
    EXPECT_TRUE(drawnWhileSearching);
}

TEST_F(Search, DoubleClickRunsModifyOnlyWithAHighlightedRow)
{
    OpenWith(Devices(3));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();  // lets the view lay its rows out
    QTableView& view = window->TableView();
    const QModelIndex cell = window->Table().index(1, 2);

    emit view.doubleClicked(cell);  // nothing highlighted: nothing happens
    EXPECT_EQ(prompts.dialogsRun, 0);

    Highlight({1});
    QString edited;
    // The script reads the modify dialog's server name and cancels; "dev1" must come from the
    // device in highlighted row 1.
    prompts.dialogScripts.push_back([&](QDialog& dialog) {
        edited = res::Control<QLineEdit>(dialog, kNetServerNameEdit)->text();
        return int(QDialog::Rejected);
    });
    const QPoint at = view.visualRect(cell).center();
    // A double click is a press, a release, then the double-click event.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(edited, "dev1");
}

}  // namespace
}  // namespace vistrek::testing
