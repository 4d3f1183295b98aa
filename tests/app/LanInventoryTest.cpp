/*
 * Checks the inventory features built on the device table: CSV and JSON export with per-row flags,
 * marks for rows that are new or moved since the previous search, the list of devices that stopped
 * answering, and the matching table-menu entries. The fixture subclass wraps the steps the tests
 * repeat. SearchAgain swaps the current answers and dispatches a search; Data, ToolTip and Icon
 * read a row's model roles by IP. Export answers the save picker with a path and reads the file
 * back, and Missing scripts the dialog and collects its texts. Each search is compared with the
 * one just before it, so the order of searches decides what gets marked.
 */
#include <QFile>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "ControlIds.h"
#include "LanInventory.h"
#include "MainWindowFixture.h"

namespace vistrek::testing {
namespace {

// Every fake shares the prefix 00-56-54-00-00 and differs only in the last byte, so tests choose
// which rows share a MAC; a tail of 3 prints as 00-56-54-00-00-03.
FakeDevice Device(const char* ip, uint8_t macTail, const char* name = "camera")
{
    return {.serverName = name, .ip = ip, .mac = {0x00, 0x56, 0x54, 0x00, 0x00, macTail}};
}

class LanInventoryTest : public MainWindowFixture {
protected:
    // Only the current answers change; olderAnswers stays as it was, so the older search returns
    // the same answers again.
    void SearchAgain(std::vector<FakeDevice> devices)
    {
        discovery.currentAnswers = std::move(devices);
        window->Dispatch(kSearchCommand);
    }

    // Returns the first row with that IP. An unknown IP records a failure but still returns row 0,
    // so the test goes on with a valid index.
    int RowOf(const char* ip) const
    {
        for (int row = 0; row < window->Table().rowCount(); ++row)
            if (window->Table().Cell(row, DeviceTableModel::kIpColumn) == ip)
                return row;
        ADD_FAILURE() << "no row for " << ip;
        return 0;
    }

    QVariant Data(const char* ip, Qt::ItemDataRole role,
                  int column = DeviceTableModel::kIpColumn) const
    {
        return window->Table().data(window->Table().index(RowOf(ip), column), role);
    }

    QString ToolTip(const char* ip) const { return Data(ip, Qt::ToolTipRole).toString(); }
    QIcon Icon(const char* ip) const { return Data(ip, Qt::DecorationRole).value<QIcon>(); }

    // The path becomes the save picker's next answer, and the test below gets CSV for lan.csv and
    // JSON for lan.json. EXPECT rather than ASSERT lets a failed open return empty text, which
    // then fails the caller's comparison.
    QString Export(const QString& name)
    {
        const QString path = folder.filePath(name);
        prompts.savedFiles = {path};
        window->Dispatch(kExportInventoryCommand);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    }

    // Opens "Missing devices..." and reads its summary and its lines.
    std::pair<QString, QStringList> Missing()
    {
        QString summary;
        QStringList lines;
        // The script runs while Dispatch shows the dialog, so summary and lines are filled before
        // Dispatch returns; rejecting the dialog closes it.
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            summary = dialog.findChild<QLabel*>("summary")->text();
            const auto* list = dialog.findChild<QTreeWidget*>("missingDevices");
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QStringList cells;
                for (int column = 0; column < list->columnCount(); ++column)
                    cells << list->topLevelItem(i)->text(column);
                lines << cells.join(' ');
            }
            return int(QDialog::Rejected);
        });
        window->Dispatch(kMissingDevicesCommand);
        return {summary, lines};
    }
};

// The export says what vistrek-mac says of the same answers: one line per MAC
// and IP, both flags, and a name a spreadsheet would run defused in CSV only.
TEST_F(LanInventoryTest, ExportWritesTheTableAsCsvOrJsonWithFlagsAndDefusedCells)
{
    // A name starting with '=' is written with a leading apostrophe in the CSV and unchanged in
    // the JSON.
    FakeDevice formula = Device("10.0.0.5", 1, "=cmd|' /C calc'!A0");
    formula.deviceType = 2;
    OpenWith({formula, Device("10.0.0.7", 2, "gate"), Device("10.0.0.7", 3, "forged"),
              Device("10.0.0.9", 3, "forged")});
    // The formula device answers both searches, which gives five rows. The export still writes one
    // line per MAC and IP pair, which makes four lines.
    discovery.olderAnswers = {formula};  // both dialects: still one line
    SearchAgain(discovery.currentAnswers);
    ASSERT_EQ(window->Table().rowCount(), 5);

    // Flags are joined with ';', and a row with both flags lists mac-at-several-ips first; a row
    // with no flags ends with an empty field.
    EXPECT_EQ(Export("lan.csv"),
              "ip,mac,name,type,flags\n"
              "10.0.0.5,00-56-54-00-00-01,'=cmd|' /C calc'!A0,DECODER,\n"
              "10.0.0.7,00-56-54-00-00-02,gate,SERVER,ip-with-several-macs\n"
              "10.0.0.7,00-56-54-00-00-03,forged,SERVER,mac-at-several-ips;ip-with-several-macs\n"
              "10.0.0.9,00-56-54-00-00-03,forged,SERVER,mac-at-several-ips\n");
    EXPECT_TRUE(window->StatusText().endsWith("lan.csv")) << window->StatusText().toStdString();

    const QJsonArray json = QJsonDocument::fromJson(Export("lan.json").toUtf8()).array();
    ASSERT_EQ(json.size(), 4);
    EXPECT_EQ(json[0].toObject()["name"].toString(), "=cmd|' /C calc'!A0");
    EXPECT_EQ(json[0].toObject()["type"].toString(), "DECODER");
    EXPECT_EQ(json[2].toObject()["mac"].toString(), "00-56-54-00-00-03");
    EXPECT_EQ(json[2].toObject()["flags"].toArray(),
              QJsonArray({"mac-at-several-ips", "ip-with-several-macs"}));
    EXPECT_EQ(json[3].toObject()["flags"].toArray(), QJsonArray({"mac-at-several-ips"}));

    // Each export makes one pick, the first pick offers a JSON filter, and a successful export
    // shows no message box.
    ASSERT_EQ(prompts.savePicks.size(), 2u);
    EXPECT_TRUE(prompts.savePicks[0].filter.contains("*.json"));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(LanInventoryTest, ACancelledPickWritesNothingAndAnUnwritableFileIsReported)
{
    OpenWith(Devices(2));
    // With no file queued the picker returns nothing, so the status keeps the search text and no
    // message appears.
    window->Dispatch(kExportInventoryCommand);  // nobody picks a file
    EXPECT_EQ(prompts.savePicks.size(), 1u);
    EXPECT_EQ(window->StatusText(), "Status:search done!");
    EXPECT_TRUE(prompts.messages.empty());

    // The folder does not exist, so the file cannot be opened: the user gets one message and no
    // file is created.
    const QString unwritable = folder.filePath("no such folder/lan.csv");
    prompts.savedFiles = {unwritable};
    window->Dispatch(kExportInventoryCommand);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith("Cannot write "))
        << prompts.messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(LanInventoryTest, ASearchMarksNewAndMovedRowsAndListsTheDevicesGoneSinceThePrevious)
{
    // After the first search there is nothing to compare with: no row has an icon or a tooltip,
    // and the dialog asks the user to search twice.
    OpenWith({Device("10.0.0.10", 1, "stays"), Device("10.0.0.11", 2, "moves"),
              Device("10.0.0.12", 3, "goes")});
    for (const char* ip : {"10.0.0.10", "10.0.0.11", "10.0.0.12"}) {
        EXPECT_FALSE(Data(ip, Qt::DecorationRole).isValid()) << "nothing to compare with yet";
        EXPECT_FALSE(Data(ip, Qt::ToolTipRole).isValid());
    }
    auto [summary, lines] = Missing();
    EXPECT_TRUE(summary.startsWith("Search twice")) << summary.toStdString();
    EXPECT_TRUE(lines.isEmpty());

    // MAC 01 stays at .10 and gets no mark, MAC 02 moves from .11 to .20, MAC 04 is new, and MAC
    // 03 at .12 is gone.
    SearchAgain({Device("10.0.0.10", 1, "stays"), Device("10.0.0.20", 2, "moves"),
                 Device("10.0.0.13", 4, "arrives")});
    EXPECT_FALSE(Data("10.0.0.10", Qt::DecorationRole).isValid());
    EXPECT_EQ(ToolTip("10.0.0.20"),
              "Moved: this MAC answered from 10.0.0.11 in the previous search");
    EXPECT_EQ(ToolTip("10.0.0.13"), "New: not found by the previous search");
    EXPECT_FALSE(Icon("10.0.0.20").isNull());
    EXPECT_FALSE(Icon("10.0.0.13").isNull());
    EXPECT_NE(Icon("10.0.0.20").cacheKey(), Icon("10.0.0.13").cacheKey());
    // The marks live in the first column only; the columns' texts are untouched.
    EXPECT_FALSE(Data("10.0.0.13", Qt::DecorationRole, DeviceTableModel::kMacColumn).isValid());
    EXPECT_EQ(Data("10.0.0.13", Qt::DisplayRole).toString(), "10.0.0.13");
    EXPECT_EQ(window->Table().columnCount(), 8);

    std::tie(summary, lines) = Missing();
    EXPECT_EQ(summary, "1 device(s) of the previous search did not answer the last one.");
    EXPECT_EQ(lines, QStringList{"10.0.0.12 00-56-54-00-00-03 goes SERVER"});

    // Each search compares with the one just before it, not the first.
    SearchAgain({Device("10.0.0.10", 1, "stays"), Device("10.0.0.20", 2, "moves"),
                 Device("10.0.0.13", 4, "arrives")});
    for (const char* ip : {"10.0.0.10", "10.0.0.20", "10.0.0.13"})
        EXPECT_FALSE(Data(ip, Qt::ToolTipRole).isValid()) << ip;
    std::tie(summary, lines) = Missing();
    EXPECT_EQ(summary, "Every device of the previous search answered the last one.");
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(LanInventoryTest, AnIpAnsweredByTwoMacsIsFlaggedOnBothRows)
{
    OpenWith({Device("10.0.0.7", 2), Device("10.0.0.7", 9), Device("10.0.0.8", 3)});
    const int first = 0, second = 1;
    ASSERT_EQ(window->Table().Cell(second, DeviceTableModel::kIpColumn), "10.0.0.7");
    for (int row : {first, second}) {
        const QModelIndex cell = window->Table().index(row, DeviceTableModel::kIpColumn);
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(),
                  "Several MACs answered from this IP: 00-56-54-00-00-02, 00-56-54-00-00-09");
        EXPECT_FALSE(cell.data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    EXPECT_FALSE(Data("10.0.0.8", Qt::DecorationRole).isValid());
}

TEST_F(LanInventoryTest, TheTableMenuHasTheInventoryItemsAfterASeparatorAndTheyRunTheirCommands)
{
    OpenWith({Device("10.0.0.10", 1)});
    Highlight({0});
    std::unique_ptr<QMenu> menu = window->MakeTableMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // Finds the index of the export action, or actions.size() when it is absent, which then fails
    // the ASSERT_LT below.
    const auto exportAt = std::find_if(actions.begin(), actions.end(),
                                       [](QAction* action) {
                                           return action->data().toInt() == kExportInventoryCommand;
                                       }) -
                          actions.begin();
    ASSERT_GE(exportAt, 1);
    ASSERT_LT(exportAt + 1, actions.size());
    EXPECT_TRUE(actions[exportAt - 1]->isSeparator());
    EXPECT_EQ(actions[exportAt + 1]->data().toInt(), kMissingDevicesCommand);
    // Queues a file for the export and a script for the missing-devices dialog, then runs the two
    // items after the separator in order.
    prompts.savedFiles = {folder.filePath("menu.csv")};
    prompts.dialogScripts.push_back([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Missing devices");
        return int(QDialog::Rejected);
    });
    for (QAction* action : actions.mid(exportAt, 2))
        window->Dispatch(action->data().toInt());
    EXPECT_TRUE(QFile::exists(folder.filePath("menu.csv")));
    EXPECT_EQ(prompts.dialogsRun, 1);
}

}  // namespace
}  // namespace vistrek::testing
