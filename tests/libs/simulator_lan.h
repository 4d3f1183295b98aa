// Library calls against vistrek-devsim in the LAN sandbox. The test process
// runs on its PC side (scripts/test, or scripts/lan pc ctest ...), so no
// packet can reach a real network; the simulator runs on the device side
// through the shared harness (tests/support/SimulatorProcess.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SandboxGuard.h"
#include "SimulatorProcess.h"

namespace vistrek::testing {

class SimulatorLan : public ::testing::Test {
protected:
    void SetUp() override { VISTREK_NEED_SANDBOX(); }
    void TearDown() override { sim_.reset(); }

    // Starts the simulator with this fleet text; returns once every socket is bound.
    void startSimulator(const std::string& fleet) {
        sim_ = std::make_unique<test::SimulatorProcess>(fleet,
                                                        std::vector<std::string>{"--seed", "7"});
    }
    test::SimulatorProcess& sim() { return *sim_; }

private:
    std::unique_ptr<test::SimulatorProcess> sim_;
};

}  // namespace vistrek::testing
