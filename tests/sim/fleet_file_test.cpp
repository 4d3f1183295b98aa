/*
 * Tests of the fleet file parser and the fleet generator. parseFleet turns text into one
 * DeviceConfig per device line. Lines are key=value pairs with optional quoted values, '#'
 * comments and blank lines, plus a defaults line that supplies values a device line leaves out. A
 * bad line raises FleetError with the line named. generateFleetText produces a parseable fleet of
 * up to kMaxGeneratedDevices devices in a fixed address block and refuses larger counts.
 */
#include <gtest/gtest.h>

#include <set>

#include "address.h"
#include "fleet_file.h"

namespace vistrek::sim {
namespace {

TEST(FleetFile, ReadsEveryKindOfValue) {
    // One device line sets nearly every key. garbage has no '=' and is accepted as a bare flag,
    // and the '#' after the last pair starts a comment mid-line.
    auto fleet = parseFleet(
        "# comment line\n"
        "defaults web=8080 restart=1500\n"
        "\n"
        "mac=00:56:54:00:00:01 ip=192.168.1.10 name=\"Front door\" type=decoder channels=4 "
        "dialect=both user=admin password=\"p w\" web_version=none runtime=90 "
        "clients=\"1:192.168.1.2,pc-7;3:10.0.0.1\" client_list=old badpixels=7 measure=300 "
        "sensor=10-200 loss=0.25 answer_loss=0.125 delay=40 garbage upgrade=stall osd=HALL fps=12 "
        "clock_skew=-90 sync_time=ignore  "
        "# trailing\n"
        "mac=00-56-54-00-00-02 ip=10.77.0.5 data=9000\n");
    ASSERT_EQ(fleet.size(), 2u);
    const DeviceConfig& first = fleet[0];
    EXPECT_EQ(first.net.name, "Front door");
    EXPECT_EQ(first.net.ip, *parseAddress("192.168.1.10"));
    EXPECT_EQ(first.net.webPort, 8080);  // from defaults
    // restart is read as milliseconds, while runtime and clock_skew are read as seconds;
    // clock_skew may be negative.
    EXPECT_EQ(first.restartTime, std::chrono::milliseconds(1500));
    // type=decoder gives deviceType 2.
    EXPECT_EQ(first.deviceType, 2);
    EXPECT_EQ(first.dialects, Dialects::Both);
    EXPECT_EQ(first.password, "p w");
    // web_version=none leaves web with no value.
    EXPECT_FALSE(first.web.has_value());
    EXPECT_EQ(first.runTimeAtStart, std::chrono::seconds(90));
    // clients is split on ';' into numbered slots, and slot N lands at index N-1 with its entries
    // split on ','. Slots 1 and 3 are given, so slot 2 exists but is empty, and the list has three
    // entries.
    ASSERT_EQ(first.clients.size(), 3u);
    EXPECT_EQ(first.clients[0], (std::vector<std::string>{"192.168.1.2", "pc-7"}));
    EXPECT_TRUE(first.clients[1].empty());
    EXPECT_TRUE(first.oldClientListOnly);
    EXPECT_EQ(first.sensor.rangeMin, 10);
    EXPECT_EQ(first.sensor.rangeMax, 200);
    EXPECT_DOUBLE_EQ(first.faults.loss, 0.25);
    EXPECT_DOUBLE_EQ(first.faults.answerLoss, 0.125);
    EXPECT_TRUE(first.faults.garbage);
    EXPECT_FALSE(first.faults.silent);
    EXPECT_EQ(first.faults.upgrade, UpgradeFault::Stall);
    EXPECT_EQ(first.picture.osdText, "HALL");
    EXPECT_EQ(first.picture.frameRate, 12);
    EXPECT_EQ(first.clockSkew, std::chrono::seconds(-90));
    EXPECT_TRUE(first.syncTimeIgnored);

    // The second line gives only mac, ip and data. Its name is made from the MAC, user and
    // password both fall back to the factory value, and its dialect is Current.
    const DeviceConfig& second = fleet[1];
    EXPECT_EQ(second.net.name, "device-000002");  // made up from the MAC
    EXPECT_EQ(second.net.dataPort, 9000);
    EXPECT_EQ(second.user, "246135");
    EXPECT_EQ(second.password, "246135");
    EXPECT_EQ(second.dialects, Dialects::Current);
}

TEST(FleetFile, RefusesBadLinesAndNamesThem) {
    const char* good = "mac=00:56:54:00:00:01 ip=192.168.1.10 ";
    // Each bad line is paired with text its error must contain: the offending value, the key, or
    // the rule broken. Examples are a 40-character name against the 39-character limit, and a
    // sensor range given high to low.
    const struct {
        std::string line;
        std::string mentions;
    } cases[] = {
        {"ip=192.168.1.10", "needs mac= and ip="},
        {"mac=00:56:54:00:00:01", "needs mac= and ip="},
        {std::string(good) + "ip=192.168.1.300", "192.168.1.300"},
        {"mac=00:56:54:00:00 ip=192.168.1.10", "MAC"},
        {std::string(good) + "web=0", "'0'"},
        {std::string(good) + "web=70000", "70000"},
        {std::string(good) + "loss=1.5", "probability"},
        {std::string(good) + "dialect=ancient", "dialect"},
        {std::string(good) + "upgrade=explode", "upgrade"},
        {std::string(good) + "sync_time=later", "sync_time"},
        {std::string(good) + "colour=red", "unknown key 'colour'"},
        {std::string(good) + "silly", "needs a value"},
        {std::string(good) + "name=\"open", "unterminated"},
        {std::string(good) + "name=" + std::string(40, 'n'), "longer than 39"},
        {std::string(good) + "sensor=200-10", "200..65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            parseFleet("# first line\n" + c.line + "\n");
            ADD_FAILURE() << "accepted";
        } catch (const FleetError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("line 2"), std::string::npos) << message;
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        }
    }
}

TEST(FleetFile, RefusesADuplicateMac) {
    // A MAC repeated on a later line is refused even though the IP differs.
    EXPECT_THROW(parseFleet("mac=00:56:54:00:00:01 ip=192.168.1.10\n"
                            "mac=00:56:54:00:00:01 ip=192.168.1.11\n"),
                 FleetError);
}

// The whole block, past the first /16 (64,000 devices), parses: every
// address valid, distinct, inside 10.78.0.0/15 and never a .0 or .255.
TEST(FleetFile, GeneratedFleetHasDistinctDevicesInTheBenchBlock) {
    auto fleet = parseFleet(generateFleetText(kMaxGeneratedDevices));
    ASSERT_EQ(fleet.size(), static_cast<size_t>(kMaxGeneratedDevices));
    std::set<uint32_t> addresses;
    int decoders = 0, bilingual = 0;
    for (const auto& device : fleet) {
        addresses.insert(device.net.ip);
        uint32_t ip = device.net.ip;
        // The top 15 bits must match those of 10.78, which holds exactly for 10.78.x.x and
        // 10.79.x.x.
        EXPECT_EQ(ip >> 17, ((10u << 8) | 78u) >> 1);
        EXPECT_NE(ip & 0xFF, 0u);
        EXPECT_NE(ip & 0xFF, 255u);
        // The generated fleet must mix in decoders and dual-dialect devices, not only
        // single-dialect cameras.
        decoders += device.deviceType != 1;
        bilingual += device.dialects == Dialects::Both;
    }
    EXPECT_EQ(addresses.size(), fleet.size());
    // The highest address lies in 10.79, showing the generator went past the first /16.
    EXPECT_EQ(*addresses.rbegin() >> 16, (10u << 8) | 79u);
    EXPECT_GT(decoders, 0);
    EXPECT_GT(bilingual, 0);
}

TEST(FleetFile, GeneratingMoreThanTheBlockHoldsIsRefusedWithTheLimit) {
    try {
        // One device over the limit must throw, and the message must state the limit.
        generateFleetText(kMaxGeneratedDevices + 1);
        FAIL() << "no refusal";
    } catch (const FleetError& error) {
        EXPECT_NE(std::string(error.what()).find(std::to_string(kMaxGeneratedDevices)),
                  std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace vistrek::sim
