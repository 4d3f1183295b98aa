// Upgrades as a real site sees them: a link shared by many transfers, and a
// device that creeps. The library's time-outs run at a fraction of their
// real length here (VISTREK_TIMEOUT_SCALE, set for this program by CTest),
// so a bound that takes minutes on a site takes seconds.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "PollUntil.h"
#include "netclient.h"
#include "netclient_test_support.h"
#include "simulator_lan.h"

using namespace vistrek;
using namespace vistrek::testing;
using namespace std::chrono;

namespace {

const char* const kFleet = R"(defaults mask=255.255.255.0 data=8000 flash=300
mac=00:56:54:30:00:01 ip=192.168.1.10 type=server
mac=00:56:54:30:00:02 ip=192.168.1.11 type=server
mac=00:56:54:30:00:03 ip=192.168.1.12 type=server
mac=00:56:54:30:00:04 ip=192.168.1.13 type=server
mac=00:56:54:30:00:05 ip=192.168.1.14 type=server
mac=00:56:54:30:00:06 ip=192.168.1.15 type=server
mac=00:56:54:30:00:07 ip=192.168.1.16 type=server
mac=00:56:54:30:00:08 ip=192.168.1.17 type=server
mac=00:56:54:30:00:09 ip=192.168.1.18 type=server
mac=00:56:54:30:00:0a ip=192.168.1.19 type=server
mac=00:56:54:30:00:0b ip=192.168.1.20 type=server
mac=00:56:54:30:00:0c ip=192.168.1.21 type=server
mac=00:56:54:30:00:20 ip=192.168.1.40 name="Creeping" type=server delay=1000
mac=00:56:54:30:00:21 ip=192.168.1.41 name="Next in line" type=server
)";

// The PC side's link through a token bucket, as an installer's uplink; taken
// off again however the test ends.
class ShapedLink {
public:
    explicit ShapedLink(const std::string& rate) {
        ok_ =
            run("tc qdisc replace dev vt-pc0 root tbf rate " + rate + " burst 64kb latency 100ms");
    }
    ~ShapedLink() { run("tc qdisc del dev vt-pc0 root"); }
    bool ok() const { return ok_; }

private:
    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    bool ok_ = false;
};

class UpgradeOnLan : public SimulatorLan {
protected:
    void SetUp() override {
        SimulatorLan::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
        startSimulator(kFleet);
    }
    void TearDown() override {
        TELAV_ClientExit();
        SimulatorLan::TearDown();
    }
    FirmwareFiles files;
};

// Twelve upgrades at once over 20 Mbit/s: each alone would get too little
// of the link to answer within a read time-out, so without pacing and
// progress-measured time-outs most fail. Every one must succeed.
TEST_F(UpgradeOnLan, EveryTransferSucceedsOnASharedSlowLink) {
    ShapedLink link("20mbit");
    ASSERT_TRUE(link.ok()) << "tc could not shape vt-pc0";
    const std::string itm = files.make("shared.itm", wire::FirmwareKind::Itm, "V5.0", 1'500'000);
    std::vector<int> events, handles;
    for (int n = 10; n <= 21; ++n) {
        const std::string ip = "192.168.1." + std::to_string(n);
        events.push_back(::eventfd(0, EFD_CLOEXEC));
        handles.push_back(TELAV_ClientItmUpgradeStart(ip.c_str(), kUser, kUser, itm.c_str(),
                                                      events.back(), 8000, 0));
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_TRUE(waitForEvent(events[i], 120s));
        EXPECT_EQ(TELAV_ClientItmUpgradeResult(handles[i]), 0) << "upgrade " << i;
        ::close(events[i]);
    }
}

// A device that answers each chunk after a second would hold the ROM queue
// for a minute with this image; the whole transfer is bounded by its size at
// a floor rate, so it ends well before, and the next device's upgrade runs.
TEST_F(UpgradeOnLan, ACreepingRomDeviceEndsWithinItsBoundAndTheNextStarts) {
    const std::string rom =
        files.make("big.rom", wire::FirmwareKind::Rom, "WEB 6", 4 * 1024 * 1024);
    const auto start = steady_clock::now();
    ASSERT_NE(TELAV_ClientRomUpgradeStart("", "192.168.1.40", kUser, kUser, 8000, rom.c_str()), 0);
    ASSERT_TRUE(sim().waitForLog("192.168.1.40 tcp:8000 UPGRADE_DATA"));
    EXPECT_EQ(waitForRomEnd(45s), TELAV_ROM_SEND_FAILED);
    // Its bound here: 0.4 x (20 s + 4 MiB at 128 KiB/s).
    EXPECT_GE(steady_clock::now() - start, 20s);

    ASSERT_NE(TELAV_ClientRomUpgradeStart("", "192.168.1.41", kUser, kUser, 8000, rom.c_str()), 0);
    EXPECT_EQ(waitForRomEnd(45s), TELAV_ROM_DONE);
}

}  // namespace
