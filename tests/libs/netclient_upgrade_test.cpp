// ROM and ITM upgrades against a scripted device on loopback: every final
// state reached by a real cause, parallel ITM upgrades, and the library
// after TELAV_ClientExit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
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

// Kinds of firmware file a ROM case can be fed; romPath turns each into a path on disk.
enum class RomFile { Good, Missing, Fifo, CrcBroken, ItmInstead, Truncated };

// One row of the ROM table: the file to feed, the fault the scripted device plays, the address
// text and password given to the start call, whether to aim at a port nobody listens on, and the
// ROM state the upgrade must end in.
struct RomCase {
    const char* name;
    RomFile file;
    TcpFault fault;
    const char* ip;
    const char* password;
    bool closedPort;
    int expectedState;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RomCase& c, std::ostream* out) { *out << c.name; }

// Brings the library up before each case and releases it after, as ClientLibraryTest does; the
// FirmwareFiles member gives each fixture its own temporary directory, removed with the fixture.
class RomUpgradeStates : public ::testing::TestWithParam<RomCase> {
protected:
    void SetUp() override { ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0); }
    void TearDown() override { TELAV_ClientExit(); }

    // Builds the file a case asks for and returns its path; the two damaged images start from a
    // valid ROM image of 5000 bytes of value 1, so only the one defect differs.
    std::string romPath(RomFile kind) {
        switch (kind) {
            case RomFile::Good: return files.make("good.rom", wire::FirmwareKind::Rom, "web-2.0");
            case RomFile::Missing: return files.missing();
            case RomFile::Fifo: {
                // No writer ever comes: a blocking open would wait for good.
                const std::string path = files.missing() + ".fifo";
                // The fifo is created but never opened for writing, so its row expects
                // TELAV_ROM_OPEN_FAILED rather than a hang.
                EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                return path;
            }
            case RomFile::ItmInstead: return files.make("x.itm", wire::FirmwareKind::Itm, "p-2");
            case RomFile::CrcBroken:
            case RomFile::Truncated: {
                auto image = wire::makeFirmwareImage(wire::FirmwareKind::Rom, "w", "t",
                                                     wire::Bytes(5000, 1));
                // CrcBroken inverts every bit of the last byte and Truncated drops it; both rows
                // expect TELAV_ROM_READ_FAILED.
                if (kind == RomFile::CrcBroken)
                    image.back() ^= 0xff;
                else
                    image.resize(image.size() - 1);
                return files.write("bad.rom", image);
            }
        }
        // Reached only by a value outside the six enumerators.
        return {};
    }

    FirmwareFiles files;
};

// Runs one row: the device always starts with the row's fault, and the UnlistenedPort is made for
// every row but used only when closedPort is set.
TEST_P(RomUpgradeStates, EndsInItsState) {
    const RomCase& c = GetParam();
    ScriptedDeviceConfig config;
    config.fault = c.fault;
    auto device = std::make_unique<ScriptedTcpDevice>(config);
    const vistrek::test::UnlistenedPort unlistened;
    const int port = c.closedPort ? unlistened.port() : device->port();

    // Start is accepted in every row, bad file and bad address included, so each failure shows
    // only in the final state.
    ASSERT_NE(
        TELAV_ClientRomUpgradeStart("cam", c.ip, kUser, c.password, port, romPath(c.file).c_str()),
        0);
    // A stalled device must end within 15 s of silence.
    EXPECT_EQ(waitForRomEnd(16s), c.expectedState);
    // The device counts an upgrade only when it accepts UPGRADE_END, so only the Done row expects
    // one.
    EXPECT_EQ(device->upgradesCompleted(), c.expectedState == TELAV_ROM_DONE ? 1 : 0);
    // A file the library finds unusable never reaches UPGRADE_END.
    if (c.expectedState == TELAV_ROM_READ_FAILED) {
        const auto seen = device->commandsSeen();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), wire::Command::UpgradeEnd), 0);
    }
}

// The name lambda turns each row's name into the test's suffix, so names must stay unique and
// usable as identifiers; RefuseData makes the device answer the second UPGRADE_DATA chunk with
// Invalid, and StallAfterBegin makes it silent after answering UPGRADE_BEGIN.
INSTANTIATE_TEST_SUITE_P(
    Loopback, RomUpgradeStates,
    ::testing::Values(RomCase{"Done", RomFile::Good, TcpFault::None, kLoopback, kUser, false,
                              TELAV_ROM_DONE},
                      RomCase{"FileMissing", RomFile::Missing, TcpFault::None, kLoopback, kUser,
                              false, TELAV_ROM_OPEN_FAILED},
                      RomCase{"FileIsAFifo", RomFile::Fifo, TcpFault::None, kLoopback, kUser, false,
                              TELAV_ROM_OPEN_FAILED},
                      RomCase{"PayloadCrcBroken", RomFile::CrcBroken, TcpFault::None, kLoopback,
                              kUser, false, TELAV_ROM_READ_FAILED},
                      RomCase{"FileTruncated", RomFile::Truncated, TcpFault::None, kLoopback, kUser,
                              false, TELAV_ROM_READ_FAILED},
                      RomCase{"ItmImageGiven", RomFile::ItmInstead, TcpFault::None, kLoopback,
                              kUser, false, TELAV_ROM_READ_FAILED},
                      RomCase{"BadIpText", RomFile::Good, TcpFault::None, "localhost", kUser, false,
                              TELAV_ROM_BAD_ADDRESS},
                      RomCase{"NothingListening", RomFile::Good, TcpFault::None, kLoopback, kUser,
                              true, TELAV_ROM_LINK_FAILED},
                      RomCase{"StalledAfterBegin", RomFile::Good, TcpFault::StallAfterBegin,
                              kLoopback, kUser, false, TELAV_ROM_SEND_FAILED},
                      RomCase{"ClosedDuringData", RomFile::Good, TcpFault::CloseDuringData,
                              kLoopback, kUser, false, TELAV_ROM_SEND_FAILED},
                      RomCase{"WrongPassword", RomFile::Good, TcpFault::None, kLoopback, "x", false,
                              TELAV_ROM_LOGIN_REFUSED},
                      RomCase{"BeginRefused", RomFile::Good, TcpFault::RefuseBegin, kLoopback,
                              kUser, false, TELAV_ROM_START_FAILED},
                      // Refused while later chunks are already on their way.
                      RomCase{"DataRefused", RomFile::Good, TcpFault::RefuseData, kLoopback, kUser,
                              false, TELAV_ROM_START_FAILED},
                      RomCase{"EndRefused", RomFile::Good, TcpFault::RefuseEnd, kLoopback, kUser,
                              false, TELAV_ROM_START_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

// A stalled device keeps the first ROM upgrade running, so a second start aimed at a healthy
// device must be turned down with 0, and the state must already read TELAV_ROM_RUNNING when the
// first start returns.
TEST(RomUpgradeRules, OneAtATimeAndStateSetBeforeStartReturns) {
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    FirmwareFiles files;
    ScriptedDeviceConfig slow;
    slow.fault = TcpFault::StallAfterBegin;
    ScriptedTcpDevice stalled(slow), healthy;
    const std::string rom = files.make("a.rom", wire::FirmwareKind::Rom, "web-3");
    ASSERT_NE(
        TELAV_ClientRomUpgradeStart("a", kLoopback, kUser, kUser, stalled.port(), rom.c_str()), 0);
    EXPECT_EQ(TELAV_ClientRomUpgradeState(), TELAV_ROM_RUNNING);
    EXPECT_EQ(
        TELAV_ClientRomUpgradeStart("b", kLoopback, kUser, kUser, healthy.port(), rom.c_str()), 0);
    EXPECT_EQ(waitForRomEnd(16s), TELAV_ROM_SEND_FAILED);
    EXPECT_EQ(TELAV_ClientRomUpgradeState(), TELAV_ROM_SEND_FAILED);  // kept until next start
    // Zero completions on the healthy device show the refused start ran no upgrade.
    EXPECT_EQ(healthy.upgradesCompleted(), 0);
    TELAV_ClientExit();
}

// Seven ITM starts run at once over five devices, each with its own eventfd; the expected codes
// are 0 for success, -6 for a refused password, -7 for a device refusing UPGRADE_END, -2 for a ROM
// image and -1 for a missing file.
TEST(ItmUpgrades, ParallelUpgradesSignalAndReportEach) {
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    FirmwareFiles files;
    const std::string itm = files.make("p.itm", wire::FirmwareKind::Itm, "prog-9.9");
    const std::string rom = files.make("w.rom", wire::FirmwareKind::Rom, "web-9.9");
    ScriptedDeviceConfig refusing;
    refusing.fault = TcpFault::RefuseEnd;
    std::vector<std::unique_ptr<ScriptedTcpDevice>> devices;
    for (int i = 0; i < 4; ++i) devices.push_back(std::make_unique<ScriptedTcpDevice>());
    devices.push_back(std::make_unique<ScriptedTcpDevice>(refusing));

    // Index into devices, file to send, password, and the result code the run must report.
    struct Run {
        int device;
        std::string path;
        const char* password;
        int expected;
    };
    const std::vector<Run> runs = {{0, itm, kUser, 0},
                                   {1, itm, kUser, 0},
                                   {2, itm, kUser, 0},
                                   {3, itm, "no", -6},
                                   {4, itm, kUser, -7},
                                   {0, rom, kUser, -2},
                                   {1, files.missing(), kUser, -1}};
    std::vector<int> events, handles;
    for (const Run& run : runs) {
        events.push_back(::eventfd(0, EFD_CLOEXEC));
        handles.push_back(TELAV_ClientItmUpgradeStart(kLoopback, kUser, run.password,
                                                      run.path.c_str(), events.back(),
                                                      devices[run.device]->port(), 0));
        EXPECT_GT(handles.back(), 0);
    }
    // Results are read in start order after each event; the first read gives the run's code and
    // the repeat gives -8, the same code an unknown handle such as 123456 gets.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(waitForEvent(events[i], 15s)) << "run " << i;
        EXPECT_EQ(TELAV_ClientItmUpgradeResult(handles[i]), runs[i].expected) << "run " << i;
        EXPECT_EQ(TELAV_ClientItmUpgradeResult(handles[i]), -8) << "handle released";
        ::close(events[i]);
    }
    // The successful run on device 0 set its program version, while device 3, whose login was
    // refused, still reports prog-1.0.
    EXPECT_EQ(devices[0]->version().programVersion, "prog-9.9");
    EXPECT_EQ(devices[3]->version().programVersion, "prog-1.0");
    EXPECT_EQ(TELAV_ClientItmUpgradeResult(123456), -8);
    TELAV_ClientExit();
}

// Against a device silent after UPGRADE_BEGIN, the result reads -8 while the upgrade runs, and -5
// once it has ended and signalled its event.
TEST(ItmUpgrades, ResultBeforeTheEndIsUnknownAndLaterAvailable) {
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    FirmwareFiles files;
    ScriptedDeviceConfig slow;
    slow.fault = TcpFault::StallAfterBegin;
    ScriptedTcpDevice device(slow);
    const int event = ::eventfd(0, EFD_CLOEXEC);
    const int handle = TELAV_ClientItmUpgradeStart(
        kLoopback, kUser, kUser, files.make("s.itm", wire::FirmwareKind::Itm, "p").c_str(), event,
        device.port(), 0);
    EXPECT_EQ(TELAV_ClientItmUpgradeResult(handle), -8);  // not ended yet, handle kept
    ASSERT_TRUE(waitForEvent(event, 15s));
    EXPECT_EQ(TELAV_ClientItmUpgradeResult(handle), -5);
    ::close(event);
    TELAV_ClientExit();
}

// After TELAV_ClientExit every call fails: repeated exits still return nonzero, commands and
// starts return 0, and an ITM start still writes its eventfd before returning.
TEST(NetClientLifecycle, CallsAfterExitFailCleanly) {
    ScriptedTcpDevice device;
    FirmwareFiles files;
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    EXPECT_NE(TELAV_ClientExit(), 0);
    EXPECT_NE(TELAV_ClientExit(), 0);  // second exit harmless

    VersionRecord version{};
    EXPECT_EQ(TELAV_ClientGetVersion("c", kLoopback, kUser, kUser, &version, device.port()), 0);
    uint32_t channels = 0;
    EXPECT_EQ(
        TELAV_ClientGetChannelCount("c", kLoopback, &channels, nullptr, nullptr, device.port()), 0);
    const std::string rom = files.make("r.rom", wire::FirmwareKind::Rom, "w");
    EXPECT_EQ(TELAV_ClientRomUpgradeStart("c", kLoopback, kUser, kUser, device.port(), rom.c_str()),
              0);
    const int event = ::eventfd(0, EFD_CLOEXEC);
    EXPECT_EQ(
        TELAV_ClientItmUpgradeStart(kLoopback, kUser, kUser, rom.c_str(), event, device.port(), 0),
        0);
    EXPECT_TRUE(waitForEvent(event, 0ms))
        << "signalled before the call returned, though nothing started";
    // Handle 1 reads -9 here, not the -8 given for unknown handles while the library is up.
    EXPECT_EQ(TELAV_ClientItmUpgradeResult(1), -9);
    ::close(event);
    // An empty record shows none of the calls after exit sent the device a command.
    EXPECT_TRUE(device.commandsSeen().empty());
}

}  // namespace
