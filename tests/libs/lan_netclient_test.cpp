// libnetclient against the simulator inside the private LAN sandbox.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "PollUntil.h"
#include "netclient.h"
#include "netclient_test_support.h"
#include "simulator_lan.h"
#include "vistrek.h"

using namespace vistrek;
using namespace vistrek::testing;
using namespace std::chrono;

namespace {

// Fleet the simulator runs for each test: after the defaults, each line is one device that the
// tests reach by its IP on data port 8000, and the flags on a line (client lists, credentials,
// upgrade=reject, garbage, silent, delay, flash, clock_skew, sync_time=ignore) give it the
// behaviour that a test below checks against it.
const char* const kFleet =
    R"(defaults mask=255.255.255.0 gw=192.168.1.1 web=80 data=8000 restart=1000
mac=00:56:54:20:00:01 ip=192.168.1.10 name="Cam 1" type=server channels=1 clients="1:192.168.1.2,192.168.1.30"
mac=00:56:54:20:00:02 ip=192.168.1.11 name="Cam 2" type=server channels=1
mac=00:56:54:20:00:03 ip=192.168.1.12 name="Cam 3" type=server channels=1
mac=00:56:54:20:00:04 ip=192.168.1.13 name="Rejecting" type=server channels=1 upgrade=reject
mac=00:56:54:20:00:05 ip=192.168.1.14 name="Locked" type=server channels=1 user=admin password=s3cret
mac=00:56:54:20:00:06 ip=192.168.1.15 name="Old list" type=server channels=2 client_list=old clients="2:192.168.1.2"
mac=00:56:54:20:00:07 ip=192.168.1.16 name="Garbage" type=server channels=1 garbage
mac=00:56:54:20:00:08 ip=192.168.1.17 name="Silent" type=server channels=1 silent
mac=00:56:54:20:00:09 ip=192.168.1.18 name="Slow" type=server channels=1 delay=4000
mac=00:56:54:20:00:0a ip=192.168.1.19 name="Flashing" type=server channels=1 flash=6000
mac=00:56:54:20:00:0b ip=192.168.1.20 name="Vault" type=server channels=1
mac=00:56:54:20:00:0c ip=192.168.1.21 name="Ahead" type=server channels=1 clock_skew=3600
mac=00:56:54:20:00:0d ip=192.168.1.22 name="Stuck" type=server channels=1 clock_skew=-120 sync_time=ignore
)";

// A clock reading as seconds, its fields taken as they are (no time zone).
sys_seconds secondsOf(const ClockReading& c) {
    // Only year, month, day, hour, minute and second are read: a calendar date plus the time of
    // day, so {2025,12,31,_,23,59,59} becomes that instant in seconds since the epoch.
    return sys_days{year{c.year} / month{c.month} / day{c.day}} + hours{c.hour} +
           minutes{c.minute} + seconds{c.second};
}

// The test host's local time in the same terms; the simulator runs beside it.
sys_seconds localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills the caller's tm, so concurrent calls do not share a static buffer.
    localtime_r(&now, &local);
    // time() counts UTC seconds, and adding tm_gmtoff shifts them to local wall-clock seconds (one
    // hour east of UTC adds 3600), in the same terms as secondsOf, so subtracting the two gives a
    // device's skew.
    return sys_seconds(seconds(now + local.tm_gmtoff));
}

// Each test starts with the sandbox from SimulatorLan, both libraries initialised and the fleet
// running; TearDown releases them in the reverse order.
class NetClientOnLan : public SimulatorLan {
protected:
    void SetUp() override {
        SimulatorLan::SetUp();
        // Stops before initialising anything if the base setup skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(VISTREK_Init(), 0);
        // A nonzero return means success; the simulator is started only after both libraries are
        // up.
        ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
        startSimulator(kFleet);
    }
    void TearDown() override {
        TELAV_ClientExit();
        VISTREK_Cleanup();
        SimulatorLan::TearDown();
    }
    // Makes the firmware images that the upgrade tests send, and lives as long as the test.
    FirmwareFiles files;
};

// One device and one call type cover each outcome: an answer, refused default credentials, the
// credentials set in the fleet line, an unreadable answer, and a port with no listener.
TEST_F(NetClientOnLan, LoginOutcomes) {
    VersionRecord version{};
    EXPECT_NE(TELAV_ClientGetVersion("", "192.168.1.10", kUser, kUser, &version, 8000), 0);
    // A filled field shows that the answer was copied into the record, not only that the call
    // returned nonzero.
    EXPECT_STRNE(version.programVersion, "");
    EXPECT_EQ(TELAV_ClientGetVersion("", "192.168.1.14", kUser, kUser, &version, 8000), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_LOGIN_REFUSED);
    EXPECT_NE(TELAV_ClientGetVersion("", "192.168.1.14", "admin", "s3cret", &version, 8000), 0);
    // The refusal just before left LOGIN_REFUSED, and this success replaces it with DONE.
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_DONE);
    EXPECT_EQ(TELAV_ClientGetVersion("", "192.168.1.16", kUser, kUser, &version, 8000), 0);
    // The garbage device accepts the connection, but its answer cannot be read, so the cause is a
    // send failure and not a link failure.
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_SEND_FAILED);
    // A device that takes no connection on the port asked.
    EXPECT_EQ(TELAV_ClientGetVersion("", "192.168.1.10", kUser, kUser, &version, 8001), 0);
    // Nothing accepts on 8001, so the call fails at connect time, which gives LINK_FAILED as
    // distinct from the SEND_FAILED of the garbage device.
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_LINK_FAILED);
    // A silent device: its connection is refused at once.
    EXPECT_EQ(TELAV_ClientGetVersion("", "192.168.1.17", kUser, kUser, &version, 8000), 0);
}

TEST_F(NetClientOnLan, ClientListsAndClock) {
    ConnectIpTableEx ex{};
    ASSERT_NE(TELAV_ClientGetConnectIPEX("", "192.168.1.10", kUser, kUser, &ex, 8000), 0);
    EXPECT_EQ(ex.clientCount[0], 2);
    EXPECT_STREQ(ex.clients[0][1], "192.168.1.30");
    // The "Old list" device (client_list=old) does not answer the extended request, but it does
    // answer the old one.
    EXPECT_EQ(TELAV_ClientGetConnectIPEX("", "192.168.1.15", kUser, kUser, &ex, 8000), 0);
    ConnectIpTable old{};
    ASSERT_NE(TELAV_ClientGetConnectIP("", "192.168.1.15", kUser, kUser, &old, 8000), 0);
    EXPECT_EQ(old.clientCount[1], 1);
    EXPECT_EQ(old.clients[1][0][3], 2);
    const ClockReading clock{2025, 12, 31, 4, 23, 59, 59};
    // Only success is checked here; reading the clock back is covered by the clock test at the
    // end.
    EXPECT_NE(TELAV_ClientSyncTime("", "192.168.1.10", kUser, kUser, &clock, 8000), 0);
}

TEST_F(NetClientOnLan, RomUpgradeTakesEffectAfterRestart) {
    const std::string rom = files.make("web.rom", wire::FirmwareKind::Rom, "WEB 7.7.7", 1'000'000);
    ASSERT_NE(TELAV_ClientRomUpgradeStart("", "192.168.1.11", kUser, kUser, 8000, rom.c_str()), 0);
    // Waits up to 20 s for the ROM upgrade's final state, where DONE means success.
    ASSERT_EQ(waitForRomEnd(20s), TELAV_ROM_DONE);

    const uint8_t mac[6] = {0x00, 0x56, 0x54, 0x20, 0x00, 0x02};
    ASSERT_NE(VISTREK_Restart(mac, 0), 0);
    // Polled until the device is back from its restart (1 s).
    WebVersionRecord web{};
    // Calls fail while the device restarts (restart=1000 in the defaults), so the test polls for
    // up to 15 s instead of making one call.
    ASSERT_TRUE(vistrek::test::PollUntil(
        [&] {
            return TELAV_ClientGetWebVersion("", "192.168.1.11", kUser, kUser, &web, 8000) != 0;
        },
        15s));
    // This is the version string that was given to files.make, so the new web image is in use.
    EXPECT_STREQ(web.webVersion, "WEB 7.7.7");
}

// Seven ITM upgrades start at once, each with its own eventfd; every event must be signalled, and
// each result must be 0 or the expected cause.
TEST_F(NetClientOnLan, ParallelItmUpgradesSignalEveryEnd) {
    const std::string itm = files.make("prog.itm", wire::FirmwareKind::Itm, "V8.8.8", 2'000'000);
    struct Run {
        const char* ip;
        const char* user;
        int expected;
        // The data port, which only the last run overrides.
        int port = 8000;
    };
    // The expected causes follow the fleet flags: upgrade=reject gives START_FAILED, the locked
    // device gives LOGIN_REFUSED, garbage gives SEND_FAILED, and an unused port gives LINK_FAILED.
    const Run runs[] = {{"192.168.1.10", kUser, 0},
                        {"192.168.1.11", kUser, 0},
                        {"192.168.1.12", kUser, 0},
                        {"192.168.1.13", kUser, TELAV_ROM_START_FAILED},
                        {"192.168.1.14", kUser, TELAV_ROM_LOGIN_REFUSED},
                        {"192.168.1.16", kUser, TELAV_ROM_SEND_FAILED},
                        {"192.168.1.10", kUser, TELAV_ROM_LINK_FAILED, 8999}};  // nothing listens
    std::vector<int> events, handles;
    for (const Run& run : runs) {
        events.push_back(::eventfd(0, EFD_CLOEXEC));
        // The returned handle is what TELAV_ClientItmUpgradeResult takes once the event is
        // signalled.
        handles.push_back(TELAV_ClientItmUpgradeStart(run.ip, run.user, kUser, itm.c_str(),
                                                      events.back(), run.port, 0));
    }
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        // The waits run in start order; an upgrade that ended earlier has left its eventfd counter
        // set, so its wait returns at once.
        ASSERT_TRUE(waitForEvent(events[i], 20s)) << runs[i].ip;
        EXPECT_EQ(TELAV_ClientItmUpgradeResult(handles[i]), runs[i].expected) << runs[i].ip;
        ::close(events[i]);
    }
    VersionRecord version{};
    // .12 was one of the upgrades expected to succeed, so it now reports the image's version.
    ASSERT_NE(TELAV_ClientGetVersion("", "192.168.1.12", kUser, kUser, &version, 8000), 0);
    EXPECT_STREQ(version.programVersion, "V8.8.8");
}

// A real device writes its flash before it answers UPGRADE_END, for longer
// than any read time-out: the upgrade still succeeds.
TEST_F(NetClientOnLan, ADeviceFlashingLongerThanAReadTimeOutUpgrades) {
    const std::string itm = files.make("flash.itm", wire::FirmwareKind::Itm, "V6.6.6", 200'000);
    const int event = ::eventfd(0, EFD_CLOEXEC);
    const int handle =
        TELAV_ClientItmUpgradeStart("192.168.1.19", kUser, kUser, itm.c_str(), event, 8000, 0);
    // The wait covers the device's 6 s flash (flash=6000) with a wide margin.
    ASSERT_TRUE(waitForEvent(event, 60s));
    ::close(event);
    EXPECT_EQ(TELAV_ClientItmUpgradeResult(handle), 0);
    // The simulator's log shows that the device itself acknowledged UPGRADE_END after flashing.
    EXPECT_TRUE(sim().waitForLog("192.168.1.19 tcp:8000 UPGRADE_END ok"));
    VersionRecord version{};
    ASSERT_NE(TELAV_ClientGetVersion("", "192.168.1.19", kUser, kUser, &version, 8000), 0);
    EXPECT_STREQ(version.programVersion, "V6.6.6");
}

// Against a device that takes 4 s for each answer, the release ends both
// kinds of upgrade before it returns (longer than its 3 s wait, were they
// left to their read time-outs): the event is already signalled, the ROM
// state is final after a new init, and the device reads nothing after the
// CHALLENGE up to each connection's end.
TEST_F(NetClientOnLan, ReleaseEndsEveryUpgradeInFlightAndNothingMoreIsSent) {
    // One image of each kind for the device that waits 4 s before each answer (delay=4000).
    const std::string itm = files.make("slow.itm", wire::FirmwareKind::Itm, "V9", 200'000);
    const std::string rom = files.make("slow.rom", wire::FirmwareKind::Rom, "WEB 9", 200'000);
    const int event = ::eventfd(0, EFD_CLOEXEC);
    // An ITM start returns a handle greater than 0 on success, while a ROM start returns nonzero.
    ASSERT_GT(
        TELAV_ClientItmUpgradeStart("192.168.1.18", kUser, kUser, itm.c_str(), event, 8000, 0), 0);
    ASSERT_NE(TELAV_ClientRomUpgradeStart("", "192.168.1.18", kUser, kUser, 8000, rom.c_str()), 0);
    // Both connections have reached CHALLENGE, so both upgrades are in flight when the release
    // begins.
    ASSERT_TRUE(sim().waitForLogCount("192.168.1.18 tcp:8000 CHALLENGE", 2));

    EXPECT_NE(TELAV_ClientExit(), 0);
    // A zero wait, so the event must already be set when the exit returned.
    EXPECT_TRUE(waitForEvent(event, 0ms)) << "signalled before the release returned";
    ::close(event);
    // The final ROM state is read after a new init, and TearDown's exit releases this init.
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(TELAV_ClientRomUpgradeState(), TELAV_ROM_SEND_FAILED);

    // Both connections must end within 15 s, logged by the device as closed by its peer.
    ASSERT_TRUE(sim().waitForLogCount("192.168.1.18 tcp:8000 CLOSE peer", 2, 15s));
    EXPECT_EQ(sim().countLog("192.168.1.18 tcp:8000 LOGIN"), 0);
    EXPECT_EQ(sim().countLog("192.168.1.18 tcp:8000 UPGRADE_BEGIN"), 0);
}

// The new password logs in and the old one no longer does; what the device
// refuses leaves the password as it was; RESTORE_DEFAULT brings the factory
// one back. No password reaches the simulator's log.
TEST_F(NetClientOnLan, PasswordChangeTakesAndRestoreDefaultUndoesIt) {
    // The Vault's fleet line sets no credentials, so it starts with the defaults.
    const char* ip = "192.168.1.20";
    const char* fresh = "n3w-Secret!";
    const std::string tooLong(32, 'x');
    // Three refusals, each with its own cause: a wrong current password, a new password of seven
    // characters, and one of 32 characters.
    const struct {
        const char* current;
        const char* next;
        int cause;
    } refused[] = {
        {"not-the-one", "0ther-Secret", TELAV_ROM_LOGIN_REFUSED},
        {kUser, "short7!", TELAV_ROM_START_FAILED},
        {kUser, tooLong.c_str(), TELAV_ROM_BAD_ADDRESS},
    };
    for (const auto& r : refused) {
        // Names the new password being tried in any failure output.
        SCOPED_TRACE(r.next);
        EXPECT_EQ(TELAV_ClientSetPassword("", ip, kUser, r.current, r.next, 8000), 0);
        EXPECT_EQ(TELAV_ClientGetLastError(), r.cause);
    }
    // At least one of the refusals reached the device, which logged it.
    EXPECT_TRUE(sim().waitForLog(ip + std::string(" tcp:8000 SET_PASSWORD refused")));

    ASSERT_NE(TELAV_ClientSetPassword("", ip, kUser, kUser, fresh, 8000), 0);
    VersionRecord version{};
    EXPECT_EQ(TELAV_ClientGetVersion("", ip, kUser, kUser, &version, 8000), 0);
    // After the change, the default credentials no longer log in.
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_LOGIN_REFUSED);
    EXPECT_NE(TELAV_ClientGetVersion("", ip, kUser, fresh, &version, 8000), 0);

    ASSERT_NE(TELAV_ClientRestoreDefault("", ip, kUser, fresh, 8000), 0);
    // Polled for up to 5 s until the default credentials log in again.
    EXPECT_TRUE(vistrek::test::PollUntil(
        [&] { return TELAV_ClientGetVersion("", ip, kUser, kUser, &version, 8000) != 0; }, 5s));

    EXPECT_TRUE(sim().waitForLog(ip + std::string(" tcp:8000 SET_PASSWORD ok")));
    // Scans every line the simulator logged for the new password and for the short rejected one.
    for (const std::string& line : sim().logLines()) {
        EXPECT_EQ(line.find(fresh), std::string::npos) << line;
        EXPECT_EQ(line.find("short7!"), std::string::npos) << line;
    }
}

// GET_TIME reads what SYNC_TIME set, run on; before a set, and on a device
// where the set does not take, the device's own clock with its skew.
TEST_F(NetClientOnLan, ClockReadsBackWhatSyncTimeSetOrTheDevicesOwn) {
    ClockReading clock{};
    ASSERT_NE(TELAV_ClientGetTime("", "192.168.1.21", kUser, kUser, &clock, 8000), 0);
    // The Ahead device (clock_skew=3600) reads one hour ahead of local time before any set, within
    // 5 s.
    EXPECT_NEAR((secondsOf(clock) - localNow()).count(), 3600, 5);

    const ClockReading set{2025, 12, 31, 4, 23, 59, 59};
    ASSERT_NE(TELAV_ClientSyncTime("", "192.168.1.21", kUser, kUser, &set, 8000), 0);
    ASSERT_NE(TELAV_ClientGetTime("", "192.168.1.21", kUser, kUser, &clock, 8000), 0);
    // After a set, the reading matches the set time, give or take 5 s of running on.
    EXPECT_NEAR((secondsOf(clock) - secondsOf(set)).count(), 0, 5);

    // With sync_time=ignore the sync call still succeeds, but the reading stays on the device's
    // own clock, 120 s behind.
    ASSERT_NE(TELAV_ClientSyncTime("", "192.168.1.22", kUser, kUser, &set, 8000), 0);
    ASSERT_NE(TELAV_ClientGetTime("", "192.168.1.22", kUser, kUser, &clock, 8000), 0);
    EXPECT_NEAR((secondsOf(clock) - localNow()).count(), -120, 5);

    // The locked device refuses a clock read with the default credentials, just as it refuses the
    // other commands.
    EXPECT_EQ(TELAV_ClientGetTime("", "192.168.1.14", kUser, kUser, &clock, 8000), 0);
    EXPECT_EQ(TELAV_ClientGetLastError(), TELAV_ROM_LOGIN_REFUSED);
}

}  // namespace
