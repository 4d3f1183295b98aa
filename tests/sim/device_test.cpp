/*
 * Tests of the simulated device: network changes, transaction replay, restart timing, firmware
 * application, upgrade exclusivity, factory reset, sensor detection, the clock and picture
 * settings, plus the firmware image maker. camera() builds the one configuration every test starts
 * from or alters. paramsFor builds a network change request carrying that device's own MAC. Time
 * is always passed in explicitly as t0 plus an offset, so the tests step the device through time
 * by hand instead of waiting.
 */
#include <gtest/gtest.h>

#include "address.h"
#include "device.h"
#include "firmware_maker.h"

namespace vistrek::sim {
namespace {

using namespace std::chrono_literals;

// The later tests compute from these values: run time starts at 100s, a restart lasts 2s, and the
// sensor gives the detect test its 12 bad points, its 10..200 range and its result 1.
DeviceConfig camera() {
    DeviceConfig config;
    config.mac = {0x00, 0x56, 0x54, 0, 0, 1};
    config.net.name = "cam";
    config.net.ip = *parseAddress("192.168.1.10");
    config.net.gateway = *parseAddress("192.168.1.1");
    config.net.webPort = 8080;
    config.runTimeAtStart = 100s;
    config.restartTime = 2s;
    config.sensor = {12, 500ms, 10, 200, 1};
    return config;
}

// The request carries the device's own MAC, and both ports are nonzero, so only the field a test
// changes decides whether the change is refused.
wire::NetParams paramsFor(const Device& device, const std::string& ip) {
    wire::NetParams params;
    params.mac = device.config().mac;
    params.ip = *wire::parseIpv4(ip);
    params.netmask = *wire::parseIpv4("255.255.255.0");
    params.webPort = 81;
    params.dataPort = 9000;
    params.serverName = "moved";
    return params;
}

// This default-constructed time point is the common start; every later instant is written as t0
// plus a duration.
const Clock::time_point t0{};

TEST(Device, ModifyTakesAllValuesOrRefusesThemAll) {
    const struct {
        const char* ip;
        const char* mask;
        uint16_t web, data;
        wire::AckStatus status;
    } cases[] = {
        {"192.168.1.50", "255.255.255.0", 81, 9000, wire::AckStatus::Done},
        {"10.77.0.9", "255.0.0.0", 1, 1, wire::AckStatus::Done},
        {"0.0.0.0", "255.255.255.0", 81, 9000, wire::AckStatus::Refused},
        {"255.1.2.3", "255.255.255.0", 81, 9000, wire::AckStatus::Refused},
        {"224.0.0.1", "255.255.255.0", 81, 9000, wire::AckStatus::Refused},
        {"192.168.1.50", "255.0.255.0", 81, 9000, wire::AckStatus::Refused},
        {"192.168.1.50", "255.255.255.0", 0, 9000, wire::AckStatus::Refused},
        {"192.168.1.50", "255.255.255.0", 81, 0, wire::AckStatus::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.mask);
        // Each case gets a fresh device, so an accepted change in one case cannot carry into the
        // next, even though all cases reuse transaction 1.
        Device device(camera(), t0);
        wire::NetParams params = paramsFor(device, c.ip);
        params.netmask = *wire::parseIpv4(c.mask);
        params.webPort = c.web;
        params.dataPort = c.data;
        Acknowledgement ack = device.modify(1, params);
        EXPECT_EQ(ack.status, c.status);
        if (c.status == wire::AckStatus::Done) {
            EXPECT_EQ(device.net(), toNetworkSettings(params));
        } else {
            EXPECT_EQ(device.net(), camera().net);
        }
    }
}

TEST(Device, RepeatedTransactionsAreAcknowledgedWithoutActingAgain) {
    Device device(camera(), t0);
    // acted tells whether the request changed anything. The status cannot tell this, because a
    // repeated transaction is also answered Done.
    EXPECT_TRUE(device.modify(7, paramsFor(device, "192.168.1.50")).acted);
    // The same transaction again, even with other values: answered, not applied.
    Acknowledgement repeat = device.modify(7, paramsFor(device, "192.168.1.60"));
    EXPECT_FALSE(repeat.acted);
    EXPECT_EQ(repeat.status, wire::AckStatus::Done);
    EXPECT_EQ(addressText(device.net().ip), "192.168.1.50");
    // A refused transaction repeats its refusal.
    EXPECT_EQ(device.modify(8, paramsFor(device, "0.0.0.0")).status, wire::AckStatus::Refused);
    EXPECT_EQ(device.modify(8, paramsFor(device, "0.0.0.0")).status, wire::AckStatus::Refused);

    // Restarts are tracked the same way. Transaction 9 repeated at 5s, after the first 2s restart
    // is over, is not acted on, so the device is listening instead of restarting again.
    EXPECT_TRUE(device.restart(9, t0).acted);
    EXPECT_FALSE(device.restart(9, t0 + 5s).acted);
    EXPECT_TRUE(device.isListening(t0 + 5s));  // no second restart
}

TEST(Device, RestartSilencesForItsTimeThenRunsFromZero) {
    Device device(camera(), t0);
    // Run time counts on from runTimeAtStart: 100s plus 5s elapsed gives 105.
    EXPECT_EQ(device.runTimeSeconds(t0 + 5s), 105);
    uint64_t boot = device.bootCount();
    // Restarting at 10s with a 2s restart time silences the device through 11.999s; it listens
    // again from exactly 12s.
    device.restart(1, t0 + 10s);
    // The test asks only that the boot count changes, not by how much.
    EXPECT_NE(device.bootCount(), boot);
    EXPECT_FALSE(device.isListening(t0 + 10s));
    EXPECT_FALSE(device.isListening(t0 + 11999ms));
    EXPECT_TRUE(device.isListening(t0 + 12s));
    // After a restart, run time counts from when listening resumed: 15s minus 12s gives 3, not the
    // 5 since the restart call.
    EXPECT_EQ(device.runTimeSeconds(t0 + 15s), 3);
}

TEST(Device, SilentFaultNeverListens) {
    DeviceConfig config = camera();
    config.faults.silent = true;
    Device device(config, t0);
    // The silent fault overrides the listening schedule, even an hour after start with no restart
    // pending.
    EXPECT_FALSE(device.isListening(t0 + 1h));
}

TEST(Device, ItmAppliesAtOnceRomAfterTheNextRestart) {
    Device device(camera(), t0);
    // ITM firmware replaces the program version as soon as it is applied.
    device.applyFirmware(FirmwareKind::Itm, {"V2.0", "2024-05-01"});
    EXPECT_EQ(device.config().program.version, "V2.0");

    // ROM firmware is held back. The web version changes only when advance is called at a time the
    // restart has finished: still old at 1s into the 2s restart, new at 2s.
    device.applyFirmware(FirmwareKind::Rom, {"WEB 9", "2024-05-02"});
    EXPECT_EQ(device.config().web->version, "WEB 1.0.0");
    device.restart(1, t0);
    device.advance(t0 + 1s);
    EXPECT_EQ(device.config().web->version, "WEB 1.0.0");  // still restarting
    device.advance(t0 + 2s);
    EXPECT_EQ(device.config().web->version, "WEB 9");
    EXPECT_EQ(device.config().web->compileTime, "2024-05-02");
}

TEST(Device, OneUpgradeAtATime) {
    Device device(camera(), t0);
    // tryBeginUpgrade returns an empty value while another upgrade holds the device. endUpgrade
    // takes back the token the begin call returned.
    auto first = device.tryBeginUpgrade();
    ASSERT_TRUE(first);
    EXPECT_FALSE(device.tryBeginUpgrade());
    device.endUpgrade(*first);
    auto second = device.tryBeginUpgrade();
    ASSERT_TRUE(second);
    device.restart(1, t0);  // a restart ends it as well
    auto third = device.tryBeginUpgrade();
    ASSERT_TRUE(third);
    // The connection of the upgrade the restart cut off goes away late: that
    // must not free the device for a second upgrade beside the running one.
    device.endUpgrade(*second);
    EXPECT_FALSE(device.tryBeginUpgrade());
}

TEST(Device, RestoreDefaultsKeepsNameAndAddressOnly) {
    DeviceConfig config = camera();
    config.user = "admin";
    config.password = "secret";
    config.net.dataPort = 9100;
    config.net.dns = *parseAddress("8.8.4.4");
    config.picture.osdText = "CUSTOM";
    config.picture.hue = 3;
    Device device(config, t0);
    // The reset keeps only name and IP. Every other network field returns to a default-constructed
    // NetworkSettings, the password to the factory value, and the picture to factoryPicture().
    device.restoreDefaults();
    NetworkSettings expected;
    expected.name = "cam";
    expected.ip = config.net.ip;
    EXPECT_EQ(device.net(), expected);
    // checkCredentials is given only the password here, and the reset device accepts the factory
    // one.
    EXPECT_TRUE(device.checkCredentials("246135"));
    EXPECT_EQ(device.password(), "246135");
    EXPECT_EQ(device.config().picture, factoryPicture());
}

TEST(Device, DetectMeasuresOnceAndRepeatsItsAnswer) {
    Device device(camera(), t0);
    // The requested range is clamped to the sensor's 10..200.
    EXPECT_EQ(device.startDetect(5, 0, 900), DetectStep::StartMeasuring);
    // While a measurement runs, every start is ignored, whether it repeats the running transaction
    // or is a new one.
    EXPECT_EQ(device.startDetect(5, 0, 900), DetectStep::Ignore);  // still measuring
    EXPECT_EQ(device.startDetect(6, 0, 900), DetectStep::Ignore);
    DetectOutcome outcome = device.finishDetect();
    // All four values come from the sensor settings in camera().
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.badPointCount, 12);
    EXPECT_EQ(outcome.minimum, 10);
    EXPECT_EQ(outcome.maximum, 200);
    // Once finished, the same transaction is answered again without measuring. A new transaction,
    // 6, with 20..30 inside the sensor range, starts a fresh measurement and keeps its maximum of
    // 30.
    EXPECT_EQ(device.startDetect(5, 0, 900), DetectStep::AnswerAgain);
    EXPECT_EQ(device.startDetect(6, 20, 30), DetectStep::StartMeasuring);
    EXPECT_EQ(device.finishDetect().maximum, 30);
}

TEST(Device, DetectReportsTheDevicesOwnError) {
    DeviceConfig config = camera();
    // A negative sensor result is passed back as the outcome's result, and it comes with no bad
    // points.
    config.sensor.result = -4;
    Device device(config, t0);
    device.startDetect(1, 0, 100);
    DetectOutcome outcome = device.finishDetect();
    EXPECT_EQ(outcome.result, -4);
    EXPECT_EQ(outcome.badPointCount, 0);
}

TEST(Device, ClockRefusesImpossibleDatesAndRunsOn) {
    Device device(camera(), t0);
    // The clock has no value until it is set. The fields run year, month, day, weekday, hour,
    // minute, second.
    EXPECT_FALSE(device.clock(t0).has_value());
    // 2023 is not a leap year, so 29 February is Invalid, and so is month 13.
    EXPECT_EQ(device.setClock({2023, 2, 29, 4, 10, 0, 0}, t0), wire::Status::Invalid);
    EXPECT_EQ(device.setClock({2024, 13, 1, 1, 10, 0, 0}, t0), wire::Status::Invalid);
    // Twenty seconds after 23:59:50 on 29 February 2024 is past midnight, so the following line
    // expects 1 March with the weekday advanced from 5 to 6.
    EXPECT_EQ(device.setClock({2024, 2, 29, 5, 23, 59, 50}, t0), wire::Status::Done);
    // Twenty seconds later the day, month and weekday roll over.
    EXPECT_EQ(*device.clock(t0 + 20s), (wire::Clock{2024, 3, 1, 6, 0, 0, 10}));
}

TEST(Device, ClockReadsTheHostTimeWithItsSkewUntilASyncTakes) {
    using namespace std::chrono;
    const sys_seconds host = sys_days{2024y / 2 / 29} + 23h + 59min + 50s;
    DeviceConfig config = camera();
    config.clockSkew = 15s;
    Device skewed(config, t0);
    // Before any set, readClock gives the host time plus clockSkew: 23:59:50 plus 15s gives
    // 00:00:05 on 1 March.
    EXPECT_EQ(skewed.readClock(t0, host), (wire::Clock{2024, 3, 1, 6, 0, 0, 5}));
    ASSERT_EQ(skewed.setClock({2024, 2, 29, 5, 23, 59, 50}, t0), wire::Status::Done);
    // After setClock, the device runs from the time it was given: set at t0 and read at t0 plus 3s
    // gives 23:59:53, ignoring host time and skew.
    EXPECT_EQ(skewed.readClock(t0 + 3s, host), (wire::Clock{2024, 2, 29, 5, 23, 59, 53}));

    // With syncTimeIgnored, setClock still answers Done, but reads keep following the skewed host
    // time.
    config.syncTimeIgnored = true;
    Device ignoring(config, t0);
    EXPECT_EQ(ignoring.setClock({2024, 2, 29, 5, 23, 59, 50}, t0), wire::Status::Done);
    EXPECT_EQ(ignoring.readClock(t0, host), (wire::Clock{2024, 3, 1, 6, 0, 0, 5}));
}

TEST(Device, PictureSettingsKeepTheirRanges) {
    Device device(camera(), t0);
    wire::RemoteSettingsValues settings = factoryPicture();
    settings.brightness = 80;
    // A brightness of 80 is within range, so it is stored.
    EXPECT_EQ(device.setPicture(settings), wire::Status::Done);
    EXPECT_EQ(device.config().picture.brightness, 80);
    settings.frameRate = 31;
    // A frame rate of 31 is out of range, so the whole set is Invalid and the frame rate stays at
    // its factory value.
    EXPECT_EQ(device.setPicture(settings), wire::Status::Invalid);
    EXPECT_EQ(device.config().picture.frameRate, factoryPicture().frameRate);
}

TEST(FirmwareMaker, BreaksImagesTheWayItWasAsked) {
    FirmwareOrder order{FirmwareKind::Rom, "WEB 2.1", "2024-01-02 03:04:05", 1000};
    // The image is a header of kFirmwareHeaderSize bytes followed by the ordered 1000-byte
    // payload, and its header decodes back to the ordered kind and version.
    wire::Bytes good = makeFirmware(order);
    ASSERT_EQ(good.size(), wire::kFirmwareHeaderSize + 1000);
    auto header = wire::decodeFirmwareHeader(wire::ByteView(good).first(wire::kFirmwareHeaderSize));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind, FirmwareKind::Rom);
    EXPECT_EQ(header->version, "WEB 2.1");
    EXPECT_TRUE(wire::firmwarePayloadMatches(
        *header, wire::ByteView(good).subspan(wire::kFirmwareHeaderSize)));

    // Header breakage makes the header undecodable.
    order.breakage = FirmwareBreak::Header;
    wire::Bytes badHeader = makeFirmware(order);
    EXPECT_FALSE(
        wire::decodeFirmwareHeader(wire::ByteView(badHeader).first(wire::kFirmwareHeaderSize)));

    // Crc breakage keeps the header decodable but makes the payload fail its check against it.
    order.breakage = FirmwareBreak::Crc;
    wire::Bytes badCrc = makeFirmware(order);
    auto crcHeader =
        wire::decodeFirmwareHeader(wire::ByteView(badCrc).first(wire::kFirmwareHeaderSize));
    ASSERT_TRUE(crcHeader);
    EXPECT_FALSE(wire::firmwarePayloadMatches(
        *crcHeader, wire::ByteView(badCrc).subspan(wire::kFirmwareHeaderSize)));

    order.breakage = FirmwareBreak::Truncate;
    // Truncate leaves 500 of the 1000 ordered payload bytes in this case.
    EXPECT_EQ(makeFirmware(order).size(), wire::kFirmwareHeaderSize + 500);
}

}  // namespace
}  // namespace vistrek::sim
