/*
 * Checks how discovery answers become rows of the device table model and how the table view
 * responds to the user. Each test opens the main window through the fixture with fake answers. It
 * then reads the model through Cell, Record and IsChecked, or drives the view with QTest mouse and
 * key events. Rows are ordered by their IP text and a new search replaces every row, so a row
 * index names a device only until the next search.
 */
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "DialogBuilder.h"
#include "MainWindowFixture.h"

namespace vistrek::testing {
namespace {

using DeviceTable = MainWindowFixture;

// Builds a fake answer with only its IP set; every other field keeps its FakeDevice default.
FakeDevice At(const std::string& ip)
{
    FakeDevice device;
    device.ip = ip;
    return device;
}

// Collects the IP column of each row in model order, so a test can compare the whole row order
// with one list.
QStringList Labels(const DeviceTableModel& table)
{
    QStringList labels;
    for (int row = 0; row < table.rowCount(); ++row)
        labels << table.Cell(row, DeviceTableModel::kIpColumn);
    return labels;
}

TEST_F(DeviceTable, SortsByIpTextCharacterByCharacterWhateverTheAnswerOrder)
{
    OpenWith({At("192.168.1.19"), At("9.0.0.1"), At("192.168.1.100"), At("10.0.0.5")});
    EXPECT_EQ(Labels(window->Table()),
              (QStringList{"10.0.0.5", "192.168.1.100", "192.168.1.19", "9.0.0.1"}));
    // Sorting must move each record with its row, so every stored record's IP matches its row's
    // cell; no box starts ticked.
    for (int row = 0; row < window->Table().rowCount(); ++row) {
        EXPECT_FALSE(window->Table().IsChecked(row));
        EXPECT_EQ(QString(window->Table().Record(row)->ip),
                  window->Table().Cell(row, DeviceTableModel::kIpColumn));
    }
}

TEST_F(DeviceTable, FormatsEveryCellOfARow)
{
    FakeDevice device = At("192.168.1.30");
    // The bytes 0, 1, 171, 205, 239, 16 print as two upper-case hex digits each, joined by dashes.
    device.mac = {0, 1, 171, 205, 239, 16};
    device.deviceType = 2;
    device.serverName = "gate";
    device.webPort = 65535;
    // 0x10000 + 5000 is 70536, and keeping the low 16 bits leaves 5000.
    device.dataPort = 0x10000 + 5000;  // only the low 16 bits count
    device.channelCount = -1;
    OpenWith({device});
    const DeviceTableModel& table = window->Table();
    EXPECT_EQ(table.Cell(0, DeviceTableModel::kTypeColumn), "DECODER");
    EXPECT_EQ(table.Cell(0, DeviceTableModel::kNameColumn), "gate");
    EXPECT_EQ(table.Cell(0, DeviceTableModel::kMacColumn), "00-01-AB-CD-EF-10");
    EXPECT_EQ(table.Cell(0, DeviceTableModel::kWebPortColumn), "65535");
    EXPECT_EQ(table.Cell(0, DeviceTableModel::kDataPortColumn), "5000");
    EXPECT_EQ(table.Cell(0, DeviceTableModel::kChannelColumn), "-1");
    EXPECT_EQ(table.Cell(0, DeviceTableModel::kRunTimeColumn), "");
    // The record already holds 5000, so the port is cut when the answer is stored, not only when
    // it is shown.
    EXPECT_EQ(table.Record(0)->dataPort, 5000);
}

TEST_F(DeviceTable, DeviceTypeOneIsAServerAnythingElseADecoder)
{
    std::vector<FakeDevice> devices;
    // Types 0, 1, 2 and -1 give the IPs .50, .51, .52 and .49. Text order puts .49 first, so the
    // rows hold types -1, 0, 1 and 2, and only the third row (type 1) is a server.
    for (int type : {0, 1, 2, -1}) {
        devices.push_back(At("192.168.1." + std::to_string(50 + type)));
        devices.back().deviceType = type;
    }
    OpenWith(devices);
    QStringList types;
    for (int row = 0; row < 4; ++row)
        types << window->Table().Cell(row, DeviceTableModel::kTypeColumn);
    EXPECT_EQ(types, (QStringList{"DECODER", "DECODER", "SERVER", "DECODER"}));
}

TEST_F(DeviceTable, KeepsDuplicateAnswersAsRowsOfTheirOwn)
{
    // The same IP answered by both the older and the current search gives two rows with distinct
    // records; answers are not merged by IP.
    discovery.olderAnswers = {At("192.168.1.10")};
    OpenWith({At("192.168.1.10")});
    ASSERT_EQ(window->Table().rowCount(), 2);
    EXPECT_NE(window->Table().Record(0), window->Table().Record(1));
}

TEST_F(DeviceTable, CutsTextsLongerThanTheirFields)
{
    // All three texts are longer than their stored fields: the IP and netmask keep 19 characters,
    // the server name keeps 39, and the name column shows the cut text.
    FakeDevice device = At(std::string(25, '1'));
    device.serverName = std::string(60, 'n');
    device.netmask = std::string(30, '2');
    OpenWith({device});
    const DeviceRecord& record = *window->Table().Record(0);
    EXPECT_EQ(std::string(record.serverName), std::string(39, 'n'));
    EXPECT_EQ(std::string(record.ip), std::string(19, '1'));
    EXPECT_EQ(std::string(record.netmask), std::string(19, '2'));
    EXPECT_EQ(window->Table().Cell(0, DeviceTableModel::kNameColumn), QString(39, 'n'));
}

TEST_F(DeviceTable, SearchingAgainReplacesEveryRowAndRecord)
{
    OpenWith(Devices(3));
    // Three rows come from the first search, then the second search brings two new answers, and
    // the hook samples the row count while it runs.
    discovery.currentAnswers = {At("192.168.1.99"), At("192.168.1.98")};
    std::vector<int> rowsDuring;
    discovery.duringSearch = [&] {
        // The hook runs off the UI thread, so it reads the model through OnUiThread. Counts of 1
        // then 2 show that the three old rows were dropped before the first answer and that each
        // answer became a row as it arrived.
        OnUiThread([&] { rowsDuring.push_back(window->Table().rowCount()); });
    };
    window->Dispatch(kSearchCommand);
    EXPECT_EQ(rowsDuring, (std::vector<int>{1, 2}))
        << "the old rows were gone first, and each answer was a row while the search ran";
    EXPECT_EQ(Labels(window->Table()), (QStringList{"192.168.1.98", "192.168.1.99"}));
}

// Select-all toggles its own flag rather than reading the boxes, so the second press unchecks all
// three even though only one was unticked.
TEST_F(DeviceTable, SelectAllTogglesWithoutLookingAtTheBoxes)
{
    OpenWith(Devices(3));
    auto checked = [this] {
        std::vector<bool> boxes;
        for (int row = 0; row < 3; ++row)
            boxes.push_back(window->Table().IsChecked(row));
        return boxes;
    };
    window->Dispatch(kSelectAllCommand);
    EXPECT_EQ(checked(), (std::vector<bool>{true, true, true}));
    window->Table().SetChecked(1, false);
    window->Dispatch(kSelectAllCommand);  // unchecks all, not just the missing one
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false}));
}

TEST_F(DeviceTable, SelectAllOnAnEmptyTableFlipsTheFlagAndASearchResetsIt)
{
    // On an empty table the flag still flips to true. A search sets it back to false, so the next
    // press ticks the new rows instead of clearing them.
    Open();
    window->Dispatch(kSelectAllCommand);
    EXPECT_TRUE(window->SelectAllChecked());

    discovery.currentAnswers = Devices(2);
    window->Dispatch(kSearchCommand);
    EXPECT_FALSE(window->SelectAllChecked());
    window->Dispatch(kSelectAllCommand);
    EXPECT_TRUE(window->Table().IsChecked(0));
    EXPECT_TRUE(window->Table().IsChecked(1));
}

TEST_F(DeviceTable, ClickingACheckBoxTicksItWithoutHighlightingTheRow)
{
    OpenWith(Devices(3));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTableView& view = window->TableView();
    // Asks the style where it draws the check indicator in row 1's first cell, using a checkable
    // display cell's features, so the click lands on the box whatever the style's metrics.
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualRect(window->Table().index(1, 0));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QPoint box = view.style()
                           ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view)
                           .center();

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(window->Table().IsChecked(1));
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(window->Table().IsChecked(1));
    // The keyboard goes on from the clicked row.
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(window->Table().IsChecked(1));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex().row(), 2);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(window->Table().IsChecked(2));
    // Clears the ticks and the highlight so the second part starts from nothing.
    for (int row : {1, 2})
        window->Table().SetChecked(row, false);
    view.clearSelection();

    // Clicking the row elsewhere highlights it; Space then ticks its box.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(window->Table().index(2, 3)).center());
    // A click on column 3, away from the box, selects the whole row but leaves the box unticked.
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, {}));
    EXPECT_FALSE(window->Table().IsChecked(2));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(window->Table().IsChecked(2));
}

TEST_F(DeviceTable, TabLeavesTheTableInTheWindowsTabOrder)
{
    OpenWith(Devices(3));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTableView& view = window->TableView();
    Highlight({0});
    view.setFocus();
    // Tab leaves the table for the next control in template order instead of moving between cells,
    // and Backtab goes to the control before it.
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), res::FindControl(*window, kDeadPointCommand));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), res::FindControl(*window, kRunTimeCommand));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(0, {})) << "the highlight stays";
}

TEST_F(DeviceTable, HeaderClicksChangeNothing)
{
    OpenWith({At("192.168.1.19"), At("192.168.1.100")});
    window->show();
    QHeaderView* header = window->TableView().horizontalHeader();
    // Clicks 5 pixels inside section 2's left and top edges; afterwards the rows keep their text
    // order and no column is selected.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(Labels(window->Table()), (QStringList{"192.168.1.100", "192.168.1.19"}));
    EXPECT_FALSE(window->TableView().selectionModel()->hasSelection());
}

}  // namespace
}  // namespace vistrek::testing
