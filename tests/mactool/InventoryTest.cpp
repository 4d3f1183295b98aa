#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Inventory.h"
#include "QtPrinters.h"
#include "RecordingLibraries.h"

namespace vistrek::testing {
namespace {

TEST(Inventory, OneLinePerDeviceWhateverTheDialectsAndNamesQuotedForCsv)
{
    CallLog calls;
    RecordingDiscovery discovery(calls);
    FakeDevice camera;
    camera.ip = "192.168.1.10";
    camera.serverName = "gate, \"north\"";
    camera.mac = {0x00, 0x56, 0x54, 0x00, 0x00, 0x01};
    FakeDevice decoder = camera;
    decoder.ip = "10.77.0.5";
    decoder.serverName = "wall";
    decoder.deviceType = 2;
    decoder.mac[5] = 2;
    discovery.currentAnswers = {camera, decoder};
    discovery.olderAnswers = {camera};  // answers both dialects

    const Inventory inventory = SearchInventory(discovery, 2000, 1000);
    EXPECT_EQ(calls, (CallLog{"VISTREK_Searchcam(2000,callback,0)",
                              "VISTREK_Searchcam_old(1000,callback,0)"}));
    EXPECT_TRUE(inventory.failure.isEmpty());
    EXPECT_EQ(InventoryCsv(inventory.devices),
              "ip,mac,name,type\n"
              "192.168.1.10,00-56-54-00-00-01,\"gate, \"\"north\"\"\",SERVER\n"
              "10.77.0.5,00-56-54-00-00-02,wall,DECODER\n");

    const QJsonArray json =
        QJsonDocument::fromJson(InventoryJson(inventory.devices).toUtf8()).array();
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(json[0].toObject()["name"].toString(), "gate, \"north\"");
    EXPECT_EQ(json[1].toObject()["type"].toString(), "DECODER");
}

TEST(Inventory, AFailedSearchIsNamedAndTheOtherStillCounts)
{
    CallLog calls;
    RecordingDiscovery discovery(calls);
    discovery.searchResult = 0;
    discovery.olderAnswers = {FakeDevice{}};
    const Inventory inventory = SearchInventory(discovery, 2000, 1000);
    EXPECT_EQ(inventory.failure, "VISTREK_Searchcam failed!");
    EXPECT_EQ(inventory.devices.size(), 1u);
}

}  // namespace
}  // namespace vistrek::testing
