/*
 * Checks how rows of the device table are picked for a command. PickRows applies one of four ways
 * to the checked boxes and highlighted rows, and CheckedCount and IsRowChecked read the boxes.
 * PickRowsForCommand chooses the way for each command; when nothing is picked in a non-empty
 * table, it shows that command's warning and focuses the table. PickingTable builds a model and
 * its selection without a window, and PickingCommand passes recording libraries and scripted
 * prompts through a CommandContext.
 */
#include <gtest/gtest.h>
#include <QItemSelectionModel>

#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceTableModel.h"
#include "RecordingLibraries.h"
#include "RowPicking.h"
#include "ScriptedPrompts.h"

namespace vistrek::testing {
namespace {

// A table of `rows` rows with some checked and some highlighted, no window.
struct PickingTable {
    DeviceTableModel table;
    // This member must follow the table, because members are built in declaration order and the
    // selection model takes the table's address.
    QItemSelectionModel selection{&table};

    // Each row gets its own IP, whose last part counts up from 10. Boxes are checked before rows
    // are highlighted, and whole rows are selected.
    PickingTable(int rows, std::vector<int> checked, std::vector<int> highlighted)
    {
        for (int row = 0; row < rows; ++row)
            table.InsertRow(QByteArray("192.168.1.") + QByteArray::number(10 + row));
        for (int row : checked)
            table.SetChecked(row, true);
        for (int row : highlighted)
            selection.select(table.index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

struct PickCase {
    const char* name;
    PickWay way;
    std::vector<int> checked;
    std::vector<int> highlighted;
    std::vector<int> expected;
};

// The cases show the rules. A target row is the lowest highlighted row, or else the lowest checked
// one. Sync takes the highlighted rows if there are any, or else every checked row. Batch and
// dead-point picks ignore the highlight: batch takes every checked row and dead point only the
// lowest, so rows 4 and 2 checked give row 2.
const PickCase kPickCases[] = {
    {"target: nothing", PickWay::kTargetRow, {}, {}, {}},
    {"target: highlighted wins", PickWay::kTargetRow, {1}, {3}, {3}},
    {"target: first highlighted", PickWay::kTargetRow, {}, {4, 2}, {2}},
    {"target: first checked", PickWay::kTargetRow, {5, 2}, {}, {2}},
    {"sync: highlighted only", PickWay::kHighlightedOrChecked, {0, 1, 2}, {4}, {4}},
    {"sync: every checked", PickWay::kHighlightedOrChecked, {1, 3, 5}, {}, {1, 3, 5}},
    {"sync: nothing", PickWay::kHighlightedOrChecked, {}, {}, {}},
    {"batch: checked only", PickWay::kAllChecked, {1, 3}, {2}, {1, 3}},
    {"batch: highlight does not count", PickWay::kAllChecked, {}, {2}, {}},
    {"dead point: lowest checked", PickWay::kFirstChecked, {4, 2}, {1}, {2}},
    {"dead point: highlight does not count", PickWay::kFirstChecked, {}, {1}, {}},
};

TEST(RowPicking, EachWayPicksItsRows)
{
    for (const PickCase& c : kPickCases) {
        PickingTable t(8, c.checked, c.highlighted);
        EXPECT_EQ(PickRows(c.way, t.table, t.selection), c.expected) << c.name;
    }
}

TEST(RowPicking, CheckedCountCountsTickedBoxes)
{
    PickingTable t(6, {0, 2, 5}, {1});
    EXPECT_EQ(CheckedCount(t.table), 3);
    EXPECT_TRUE(IsRowChecked(t.table, 2));
    EXPECT_FALSE(IsRowChecked(t.table, 1));
}

struct CommandMessage {
    int command;
    const char* message;
};

// Each command's warning when nothing is picked, compared word for word.
const CommandMessage kCommandMessages[] = {
    {kModifyCommand, "Please select device to modify!"},
    {kVersionInfoCommand, "Please select device!"},
    {kOpenWebCommand, "Please select device!"},
    {kCheckUsersCommand, "Please select device!"},
    {kRemoteSetCommand, "Please select device!"},
    {kSyncTimeCommand, "Please select decive to synchronization!"},
    {kBatchRestartCommand, "Please select device to restart!"},
    {kBatchResetCommand, "Please select device to reset!"},
    {kBatchUpgradeCommand, "Please select device to upgrade!"},
    {kRunTimeCommand, "Please select device!"},
    {kDeadPointCommand, "Please select device to detect!"},
    {kChangePasswordCommand, "Please check the devices to change password!"},
};

class PickingCommand : public ::testing::Test {
protected:
    CallLog calls;
    RecordingDiscovery discovery{calls};
    RecordingNetClient netClient{calls};
    ScriptedPrompts prompts;
    // Counts the calls to the context's focusTable callback.
    int tableFocused = 0;

    std::vector<int> Pick(PickingTable& t, int command)
    {
        // There is no owner widget; the context only carries references to the table, selection,
        // libraries and prompts.
        CommandContext context{.owner = nullptr,
                               .table = t.table,
                               .selection = t.selection,
                               .discovery = discovery,
                               .netClient = netClient,
                               .prompts = prompts,
                               .focusTable = [this] { ++tableFocused; }};
        return PickRowsForCommand(context, command);
    }
};

TEST_F(PickingCommand, NothingPickedShowsTheCommandsMessageAndFocusesTheTable)
{
    for (const CommandMessage& c : kCommandMessages) {
        prompts.messages.clear();
        tableFocused = 0;
        // A fresh three-row table with nothing checked or highlighted, so each command starts from
        // the same state.
        PickingTable t(3, {}, {});
        EXPECT_TRUE(Pick(t, c.command).empty());
        ASSERT_EQ(prompts.messages.size(), 1u) << c.command;
        EXPECT_EQ(prompts.messages[0].text, c.message);
        EXPECT_EQ(prompts.messages[0].buttons, Prompts::Buttons::Ok);
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Warning);
        EXPECT_EQ(tableFocused, 1);
    }
}

// With zero rows there is nothing to pick from, so no warning appears and the table is never
// focused.
TEST_F(PickingCommand, AnEmptyTableEndsEveryCommandSilently)
{
    for (const CommandMessage& c : kCommandMessages) {
        PickingTable t(0, {}, {});
        EXPECT_TRUE(Pick(t, c.command).empty());
    }
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(tableFocused, 0);
}

TEST_F(PickingCommand, HighlightedRowSendsSingleCommandsThereAndBatchesToTheCheckedRow)
{
    // Row 1 is checked and row 2 highlighted. Modify and sync take the highlighted row, the batch
    // restart takes the checked row, and no warning is shown.
    PickingTable t(4, {1}, {2});
    EXPECT_EQ(Pick(t, kModifyCommand), std::vector<int>{2});
    EXPECT_EQ(Pick(t, kSyncTimeCommand), std::vector<int>{2});
    EXPECT_EQ(Pick(t, kBatchRestartCommand), std::vector<int>{1});
    EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
}  // namespace vistrek::testing
