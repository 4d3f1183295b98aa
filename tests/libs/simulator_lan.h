// Runs library calls against vistrek-devsim inside a private LAN sandbox
// that scripts/lan builds for this test process alone. The whole process
// moves into its PC namespace before any socket opens, so no packet can reach
// a real network; without root, the script or the simulator the tests skip.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vistrek::testing {

class SimulatorLan : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator with this fleet text; returns once it answers TCP
    // on readyIp:readyPort.
    void startSimulator(const std::string& fleet, const std::string& readyIp, int readyPort);
    void stopSimulator();
    static std::string deviceNamespace();

private:
    static inline std::string skipReason_;
    int simulatorPid_ = -1;
    std::string workDir_;
};

}  // namespace vistrek::testing
