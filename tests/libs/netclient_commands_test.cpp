// libnetclient's one-shot commands against a scripted device on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "UnlistenedPort.h"
#include "netclient.h"
#include "netclient_test_support.h"
#include "scripted_tcp_device.h"

using namespace vistrek;
using namespace vistrek::testing;
using namespace std::chrono;

namespace {

// Each test gets a new scripted device on loopback with its default script, and port() is where
// that device listens.
class NetClientCommands : public ClientLibraryTest {
protected:
    ScriptedTcpDevice device;
    uint16_t port() { return device.port(); }
};

TEST_F(NetClientCommands, VersionsAreCopiedIntoTheRecords) {
    VersionRecord version;
    // Filled with 0x7f so that a field the call left unwritten cannot pass; STREQ also checks that
    // each string is terminated.
    std::memset(&version, 0x7f, sizeof version);
    ASSERT_NE(TELAV_ClientGetVersion("cam", kLoopback, kUser, kUser, &version, port()), 0);
    EXPECT_STREQ(version.bspVersion, "bsp-1.0");
    EXPECT_STREQ(version.programVersion, "prog-1.0");
    EXPECT_STREQ(version.bspCompileTime, "2023-01-01 00:00:00");
    EXPECT_STREQ(version.programCompileTime, "2023-02-02 00:00:00");

    WebVersionRecord web{};
    ASSERT_NE(TELAV_ClientGetWebVersion("cam", kLoopback, kUser, kUser, &web, port()), 0);
    EXPECT_STREQ(web.webVersion, "web-1.0");
    EXPECT_STREQ(web.webCompileTime, "2023-03-03 00:00:00");
}

TEST_F(NetClientCommands, ClockReachesTheDeviceAndImpossibleDatesFail) {
    const ClockReading leapDay{2024, 2, 29, 5, 13, 14, 15};
    ASSERT_NE(TELAV_ClientSyncTime("cam", kLoopback, kUser, kUser, &leapDay, port()), 0);
    // Each field arrives at the device unchanged, and the leap day of 2024 is accepted.
    EXPECT_EQ(device.lastClock(), (wire::Clock{2024, 2, 29, 5, 13, 14, 15}));
    const ClockReading noSuchDay{2023, 2, 29, 4, 0, 0, 0};
    // 2023 has no 29 February, so the call returns 0.
    EXPECT_EQ(TELAV_ClientSyncTime("cam", kLoopback, kUser, kUser, &noSuchDay, port()), 0);
}

TEST_F(NetClientCommands, RestoreDefaultAndChannelCount) {
    ASSERT_NE(TELAV_ClientRestoreDefault("cam", kLoopback, kUser, kUser, port()), 0);
    // The device counts each restore command it receives.
    EXPECT_EQ(device.restoreCount(), 1);

    uint32_t channels = 0;
    // Set to 99 so that the zeroes written by the call are visible.
    int32_t unused1 = 99, unused2 = 99;
    // No login needed: wrong credentials are not even involved.
    ASSERT_NE(TELAV_ClientGetChannelCount("cam", kLoopback, &channels, &unused1, &unused2, port()),
              0);
    EXPECT_EQ(channels, 4u);
    EXPECT_EQ(unused1, 0);
    EXPECT_EQ(unused2, 0);
    const auto seen = device.commandsSeen();
    // Only the restore caused a challenge, which shows that the channel count used no login.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), wire::Command::Challenge), 1);  // restore only
}

TEST_F(NetClientCommands, RemoteSettingsRoundTripAndRangeCheck) {
    RemoteSettings settings{};
    std::strcpy(settings.osdText, "Gate 3");
    settings.bitrateKbps = 4096;
    settings.frameRate = 15;
    settings.brightness = 60;
    settings.contrast = 40;
    settings.saturation = 55;
    settings.hue = 45;
    settings.resolution = 2;
    ASSERT_NE(TELAV_ClientSetRemoteSettings("cam", kLoopback, kUser, kUser, &settings, port()), 0);
    // readBack starts as all 0xff, so memcmp equality shows the call wrote every byte of the
    // record, including the unused tail of the caption.
    RemoteSettings readBack;
    std::memset(&readBack, 0xff, sizeof readBack);
    ASSERT_NE(TELAV_ClientGetRemoteSettings("cam", kLoopback, kUser, kUser, &readBack, port()), 0);
    EXPECT_EQ(std::memcmp(&readBack, &settings, sizeof settings), 0);

    // A frame rate of 31 is refused.
    settings.frameRate = 31;
    EXPECT_EQ(TELAV_ClientSetRemoteSettings("cam", kLoopback, kUser, kUser, &settings, port()), 0);
}

TEST(NetClientLists, TablesAreFilledAndCountsClamped) {
    // Uses its own init and device config instead of the fixture.
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    ScriptedDeviceConfig config;
    // Three text channels: index 0 has two clients, index 1 has none, and index 2 has one
    // 47-character name.
    wire::ClientTextList texts(3);
    texts[0] = {"192.168.1.2", "192.168.1.3"};
    texts[2] = {std::string(47, 'h')};
    config.extendedListPayload = wire::encodeClientTextList(texts);
    // 16 channels sent, 20 announced; -2 clients on the second channel.
    wire::ClientAddressList addresses(wire::kMaxChannelsOld);
    // Channel 0 of the old list gets 20 copies of 10.0.0.9.
    addresses[0] = std::vector<wire::Ipv4>(20, wire::Ipv4{10, 0, 0, 9});
    config.addressListPayload = wire::encodeClientAddressList(addresses);
    // Overwrites the leading channel count with 20, more than the number of channels encoded.
    wire::putI32(config.addressListPayload.data(), 20);
    // The offset skips the channel count (4), channel 0's count (4) and its 20 four-byte addresses
    // (80), which lands at 88 on channel 1's count; -2 is written there.
    wire::putI32(&config.addressListPayload[4 + 4 + 20 * 4], -2);
    ScriptedTcpDevice device(config);

    auto table = std::make_unique<ConnectIpTableEx>();
    // Filled with 0x55 so that fields the call clears or leaves alone can be told apart.
    std::memset(table.get(), 0x55, sizeof *table);
    ASSERT_NE(
        TELAV_ClientGetConnectIPEX("cam", kLoopback, kUser, kUser, table.get(), device.port()), 0);
    EXPECT_EQ(table->clientCount[0], 2);
    EXPECT_EQ(table->clientCount[1], 0);
    EXPECT_EQ(table->clientCount[3], 0);  // channels the device did not send are cleared
    EXPECT_STREQ(table->clients[0][1], "192.168.1.3");
    // A 47-character name comes back whole.
    EXPECT_EQ(std::string(table->clients[2][0]), std::string(47, 'h'));

    ConnectIpTable old;
    std::memset(&old, 0x55, sizeof old);
    ASSERT_NE(TELAV_ClientGetConnectIP("cam", kLoopback, kUser, kUser, &old, device.port()), 0);
    EXPECT_EQ(old.clientCount[0], 20);
    // The -2 count sent for channel 1 is read back as 0.
    EXPECT_EQ(old.clientCount[1], 0);
    EXPECT_EQ(old.clients[0][19][0], 10);
    // The last of the 20 entries: byte 0 is 10 and byte 3 is 9.
    EXPECT_EQ(old.clients[0][19][3], 9);
    TELAV_ClientExit();
}

// ---- Every way a call can fail ends in 0, says why, and none outlasts one
// read time-out.

struct FailureCase {
    const char* name;
    // The scripted device's misbehaviour; it is ignored when closedPort is set.
    TcpFault fault;
    const char* ip;
    const char* user;
    const char* password;
    // Uses a port with no listener instead of a device.
    bool closedPort;
    int cause;  // what TELAV_ClientGetLastError reports afterwards
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class NetClientFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(NetClientFailures, GetVersionReturnsZeroAndTheCause) {
    const FailureCase& c = GetParam();
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    uint16_t port = 0;
    std::unique_ptr<ScriptedTcpDevice> device;
    // Always constructed, but its port is used only when closedPort is set.
    vistrek::test::UnlistenedPort unlistened;
    if (c.closedPort) {
        port = unlistened.port();
    } else {
        ScriptedDeviceConfig config;
        config.fault = c.fault;
        device = std::make_unique<ScriptedTcpDevice>(config);
        port = device->port();
    }
    VersionRecord version{};
    EXPECT_EQ(TELAV_ClientGetVersion("cam", c.ip, c.user, c.password, &version, port), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), c.cause);
    TELAV_ClientExit();
}

// Every credential mismatch, including a user too long for its field, gives LOGIN_REFUSED; an
// unparsable IP gives BAD_ADDRESS; no listener gives LINK_FAILED; every fault after accept gives
// SEND_FAILED. Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Loopback, NetClientFailures,
    ::testing::Values(FailureCase{"WrongPassword", TcpFault::None, kLoopback, kUser, "246136",
                                  false, TELAV_ROM_LOGIN_REFUSED},
                      FailureCase{"WrongUser", TcpFault::None, kLoopback, "admin", kUser, false,
                                  TELAV_ROM_LOGIN_REFUSED},
                      FailureCase{"UserTooLongForField", TcpFault::None, kLoopback,
                                  "246135246135246135246", kUser, false, TELAV_ROM_LOGIN_REFUSED},
                      FailureCase{"InvalidIpText", TcpFault::None, "127.0.0.300", kUser, kUser,
                                  false, TELAV_ROM_BAD_ADDRESS},
                      FailureCase{"NothingListening", TcpFault::None, kLoopback, kUser, kUser, true,
                                  TELAV_ROM_LINK_FAILED},
                      FailureCase{"ClosedAfterAccept", TcpFault::CloseAfterAccept, kLoopback, kUser,
                                  kUser, false, TELAV_ROM_SEND_FAILED},
                      FailureCase{"GarbageAnswer", TcpFault::GarbageAnswer, kLoopback, kUser, kUser,
                                  false, TELAV_ROM_SEND_FAILED},
                      FailureCase{"WrongSequenceEcho", TcpFault::WrongSequence, kLoopback, kUser,
                                  kUser, false, TELAV_ROM_SEND_FAILED},
                      FailureCase{"SilentDevice", TcpFault::SilentAfterAccept, kLoopback, kUser,
                                  kUser, false, TELAV_ROM_SEND_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

// A device without a web version or an extended list answers with a status, and each such call
// fails with START_FAILED.
TEST(NetClientRefusals, StatusAnswersFailTheCall) {
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    ScriptedDeviceConfig config;
    config.hasWebVersion = false;
    config.knowsExtendedList = false;
    ScriptedTcpDevice device(config);
    WebVersionRecord web{};
    EXPECT_EQ(TELAV_ClientGetWebVersion("cam", kLoopback, kUser, kUser, &web, device.port()), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_START_FAILED);
    auto table = std::make_unique<ConnectIpTableEx>();
    EXPECT_EQ(
        TELAV_ClientGetConnectIPEX("cam", kLoopback, kUser, kUser, table.get(), device.port()), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_START_FAILED);
    TELAV_ClientExit();
}

// ---- The cause of the last failure: per thread, cleared by a success.

TEST_F(NetClientCommands, ASuccessClearsTheCauseAndOtherThreadsKeepTheirOwn) {
    VersionRecord version{};
    // The wrong password leaves LOGIN_REFUSED as this thread's cause.
    ASSERT_EQ(TELAV_ClientGetVersion("cam", kLoopback, kUser, "wrong", &version, port()), 0);
    ASSERT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_LOGIN_REFUSED);

    int fresh = -1, afterSuccess = -1;
    std::thread other([&] {
        // A thread that has made no call reads DONE.
        fresh = TELAV_ClientGetLastError();
        VersionRecord record{};
        // afterSuccess stays -1 if this call fails, so its check then fails.
        if (TELAV_ClientGetVersion("cam", kLoopback, kUser, kUser, &record, port()) != 0)
            afterSuccess = TELAV_ClientGetLastError();
    });
    other.join();
    EXPECT_EQ(fresh, TELAV_ROM_DONE) << "a thread that made no call has no cause";
    EXPECT_EQ(afterSuccess, TELAV_ROM_DONE);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_LOGIN_REFUSED)
        << "another thread's success leaves this thread's cause";

    // Upgrade calls leave it as it was.
    EXPECT_EQ(TELAV_ClientItmUpgradeResult(12345), TELAV_ITM_UNKNOWN_HANDLE);
    // An unknown handle gets its own result code, while this thread's cause stays as the login
    // refusal left it.
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_LOGIN_REFUSED);

    ASSERT_NE(TELAV_ClientRestoreDefault("cam", kLoopback, kUser, kUser, port()), 0);
    // A success on this thread resets its cause to DONE.
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_DONE);
}

TEST(NetClientCauses, CallsThatSendNothingSayWhy) {
    VersionRecord version{};
    // Before init the call fails with NOT_INITIALISED, and port 1 is never reached.
    EXPECT_EQ(TELAV_ClientGetVersion("cam", kLoopback, kUser, kUser, &version, 1), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ITM_NOT_INITIALISED) << "before init";

    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    // Each failure below happens after init, from a bad argument.
    EXPECT_EQ(TELAV_ClientGetVersion("cam", kLoopback, kUser, kUser, nullptr, 1), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_BAD_ADDRESS) << "no record";
    RemoteSettings unterminated{};
    // Fills the caption to its last byte, leaving no terminator.
    std::memset(unterminated.osdText, 'x', sizeof unterminated.osdText);
    EXPECT_EQ(TELAV_ClientSetRemoteSettings("cam", kLoopback, kUser, kUser, &unterminated, 1), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_BAD_ADDRESS) << "a caption without its end";
    // Port 0 is refused as BAD_ADDRESS.
    EXPECT_EQ(TELAV_ClientGetVersion("cam", kLoopback, kUser, kUser, &version, 0), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_BAD_ADDRESS) << "port 0";
    TELAV_ClientExit();
}

}  // namespace
