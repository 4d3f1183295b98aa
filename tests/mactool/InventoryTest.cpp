/*
 * Tests of the inventory that SearchInventory builds from two discovery searches. A recording fake
 * logs each library call and returns canned answers for the current search and the older one.
 * Device builds an answer whose MAC differs from the others only in its last byte. Search passes
 * 2000 and 1000 to SearchInventory; these appear in the log as the first argument of the current
 * and older search calls. Json parses InventoryJson output back into an array so fields can be
 * compared. The tests cover merging the two lists, flagging shared MACs or IPs, CSV quoting and
 * formula defusing, and a failed search.
 */
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Inventory.h"
#include "QtPrinters.h"
#include "RecordingLibraries.h"

namespace vistrek::testing {
namespace {

FakeDevice Device(const char* ip, uint8_t macTail, const char* name = "camera")
{
    FakeDevice device;
    device.ip = ip;
    device.serverName = name;
    device.mac = {0x00, 0x56, 0x54, 0x00, 0x00, macTail};
    return device;
}

// The call log is thrown away, because callers of this helper check only the resulting inventory.
Inventory Search(std::vector<FakeDevice> current, std::vector<FakeDevice> older = {})
{
    CallLog calls;
    RecordingDiscovery discovery(calls);
    discovery.currentAnswers = std::move(current);
    discovery.olderAnswers = std::move(older);
    return SearchInventory(discovery, 2000, 1000);
}

QJsonArray Json(const Inventory& inventory)
{
    // The JSON goes to UTF-8 text and is parsed back, so the test sees what a reader of the output
    // would parse, including quotes and commas in names.
    return QJsonDocument::fromJson(InventoryJson(inventory.devices).toUtf8()).array();
}

TEST(Inventory, BothDialectsOfOneDeviceAreOneLineAndNamesAreQuotedForCsv)
{
    CallLog calls;
    RecordingDiscovery discovery(calls);
    // The comma and the quotes in the name force the CSV cell into quotes, with each inner quote
    // doubled, as the expected second row shows.
    FakeDevice camera = Device("192.168.1.10", 1, "gate, \"north\"");
    FakeDevice decoder = Device("10.77.0.5", 2, "wall");
    // Type 2 prints as DECODER in both the CSV and the JSON, while the camera keeps a default type
    // that prints as SERVER.
    decoder.deviceType = 2;
    discovery.currentAnswers = {camera, decoder};
    // The camera answers both searches, yet the expected CSV lists it once and with no flags, so
    // one device seen in both dialects is one line.
    discovery.olderAnswers = {camera};

    const Inventory inventory = SearchInventory(discovery, 2000, 1000);
    // The current-dialect search is called before the older one.
    EXPECT_EQ(calls, (CallLog{"VISTREK_Searchcam(2000,callback,0)",
                              "VISTREK_Searchcam_old(1000,callback,0)"}));
    EXPECT_TRUE(inventory.failure.isEmpty());
    EXPECT_EQ(InventoryCsv(inventory.devices),
              "ip,mac,name,type,flags\n"
              "192.168.1.10,00-56-54-00-00-01,\"gate, \"\"north\"\"\",SERVER,\n"
              "10.77.0.5,00-56-54-00-00-02,wall,DECODER,\n");

    const QJsonArray json = Json(inventory);
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(json[0].toObject()["name"].toString(), "gate, \"north\"");
    EXPECT_EQ(json[1].toObject()["type"].toString(), "DECODER");
    // An unflagged device yields an empty flags array here, matching its empty last cell in the
    // CSV.
    EXPECT_EQ(json[1].toObject()["flags"].toArray(), QJsonArray());
}

// An answer borrowing a real device's MAC or IP must not replace that device:
// both lines stay, and each says what it shares.
TEST(Inventory, AnswersSharingAMacOrAnIpAreAllListedAndFlagged)
{
    // Each entry of flags belongs to the answer at the same index; answers and flags keep their
    // order.
    const struct {
        const char* situation;
        std::vector<FakeDevice> answers;
        std::vector<QStringList> flags;
    } cases[] = {
        {"forged answer with a real MAC",
         {Device("192.168.1.10", 1, "Gate camera"), Device("192.168.1.66", 1, "intruder"),
          Device("192.168.1.11", 2)},
         {{"mac-at-several-ips"}, {"mac-at-several-ips"}, {}}},
        {"two devices on one IP",
         {Device("192.168.1.10", 1), Device("192.168.1.10", 2)},
         {{"ip-with-several-macs"}, {"ip-with-several-macs"}}},
        {"both at once",
         {Device("192.168.1.10", 1), Device("192.168.1.20", 1), Device("192.168.1.20", 2)},
         {{"mac-at-several-ips"},
          {"mac-at-several-ips", "ip-with-several-macs"},
          {"ip-with-several-macs"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const Inventory inventory = Search(c.answers);
        // Every answer is kept, none is merged away, and each keeps its input position, as the IP
        // check confirms.
        ASSERT_EQ(inventory.devices.size(), c.answers.size());
        for (size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(inventory.devices[i].ip, QByteArray::fromStdString(c.answers[i].ip));
        // In "both at once", the middle answer shares its MAC with the first and its IP with the
        // third, so it carries both flags, MAC flag first.
        EXPECT_EQ(InventoryFlags(inventory.devices), c.flags);
        const QJsonArray json = Json(inventory);
        for (size_t i = 0; i < c.flags.size(); ++i)
            EXPECT_EQ(json[int(i)].toObject()["flags"].toArray(),
                      QJsonArray::fromStringList(c.flags[i]));
    }
}

TEST(Inventory, CsvFlagsAreOneCellJoinedBySemicolons)
{
    const Inventory inventory =
        Search({Device("192.168.1.10", 1), Device("192.168.1.20", 1), Device("192.168.1.20", 2)});
    // Row 2 is the second device, after the header row 0. Its two flags share one cell joined by
    // ';', so the row still has five cells.
    EXPECT_EQ(
        InventoryCsv(inventory.devices).split('\n')[2],
        "192.168.1.20,00-56-54-00-00-01,camera,SERVER,mac-at-several-ips;ip-with-several-macs");
}

TEST(Inventory, CsvDefusesCellsASpreadsheetWouldRunUnlessRaw)
{
    // A name starting with =, +, -, @ or a tab gets a leading apostrophe. When the cell also needs
    // quotes (for a quote or a carriage return), the apostrophe goes inside them. With Raw, only
    // the quoting is applied. An '=' later in the name and the empty name pass through unchanged.
    const struct {
        const char* name;
        const char* defused;  // the name's CSV cell by default
        const char* raw;      // and with --raw
    } cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "\"=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1", "+1"},
        {"-1+1", "'-1+1", "-1+1"},
        {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
        {"\tcam", "'\tcam", "\tcam"},
        {"\rcam", "\"'\rcam\"", "\"\rcam\""},
        {"cam=1", "cam=1", "cam=1"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Inventory inventory = Search({Device("192.168.1.10", 1, c.name)});
        const QString prefix =
            QStringLiteral("ip,mac,name,type,flags\n192.168.1.10,00-56-54-00-00-01,");
        const QString suffix = QStringLiteral(",SERVER,\n");
        EXPECT_EQ(InventoryCsv(inventory.devices), prefix + QString::fromUtf8(c.defused) + suffix);
        EXPECT_EQ(InventoryCsv(inventory.devices, CsvCells::Raw),
                  prefix + QString::fromUtf8(c.raw) + suffix);
        // In every case the JSON keeps the name exactly as given, so defusing touches only the
        // CSV.
        EXPECT_EQ(Json(inventory)[0].toObject()["name"].toString(), QString::fromUtf8(c.name));
    }
}

TEST(Inventory, AFailedSearchIsNamedAndTheOtherStillCounts)
{
    CallLog calls;
    RecordingDiscovery discovery(calls);
    // A searchResult of 0 makes the current search report failure, while the default device from
    // the older search still arrives.
    discovery.searchResult = 0;
    discovery.olderAnswers = {FakeDevice{}};
    const Inventory inventory = SearchInventory(discovery, 2000, 1000);
    // The failure text names the call that failed, and the device count shows the older search's
    // answer was still used.
    EXPECT_EQ(inventory.failure, "VISTREK_Searchcam failed!");
    EXPECT_EQ(inventory.devices.size(), 1u);
}

}  // namespace
}  // namespace vistrek::testing
