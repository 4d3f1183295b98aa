// The discovery library gives up on a device that never answers after its
// bound. CTest runs this program with VISTREK_TIMEOUT_SCALE=0.1, so a bound of
// half a minute takes three seconds; the check is a lower bound, since the
// wait is the behaviour and a loaded machine may only add to it. (The client
// library's bounds are tested against creeping and stalled devices in
// lan_upgrade_test.cpp and on loopback.)
#include <gtest/gtest.h>

#include <chrono>

#include "simulator_lan.h"
#include "vistrek.h"

using namespace vistrek::testing;
using namespace std::chrono;

namespace {

const char* const kFleet = R"(defaults mask=255.255.255.0 data=8000
mac=00:56:54:40:00:01 ip=192.168.1.10 name="Answering" type=server badpixels=3 measure=100
mac=00:56:54:40:00:08 ip=192.168.1.41 name="Silent" type=server silent
)";

class SilentDevice : public SimulatorLan {
protected:
    void SetUp() override {
        SimulatorLan::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(VISTREK_Init(), 0);
        startSimulator(kFleet);
    }
    void TearDown() override {
        VISTREK_Cleanup();
        SimulatorLan::TearDown();
    }
};

TEST_F(SilentDevice, BadPointDetectionEndsAtItsBoundWithItsErrorNumber) {
    uint16_t count = 0, low = 0, high = 255;
    EXPECT_GT(VISTREK_DetectBadPoints("192.168.1.10", &count, &low, &high), 0)
        << "scaled, not broken";
    const auto start = steady_clock::now();
    EXPECT_EQ(VISTREK_DetectBadPoints("192.168.1.41", &count, &low, &high), -1);
    EXPECT_GE(steady_clock::now() - start, 3000ms);  // 30 s, scaled
}

}  // namespace
