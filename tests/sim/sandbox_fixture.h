// Tests that run the simulator on the sandbox's device side and talk to it
// from the PC side with raw sockets.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "SandboxGuard.h"
#include "SimulatorProcess.h"
#include "lan_probe.h"
#include "vistrek/wire/discovery_messages.h"

namespace vistrek::test {

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        VISTREK_NEED_SANDBOX();
    }

    void startSimulator(const std::string& fleet) {
        sim_ = std::make_unique<SimulatorProcess>(fleet, std::vector<std::string>{"--seed", "7"});
    }

    // One broadcast SEARCH; the answers that arrive within `window`, by sender.
    std::map<std::string, Datagram> search(std::chrono::milliseconds window = 400ms,
                                           uint32_t transaction = 1) {
        UdpProbe probe;
        probe.send(wire::encodeSearch(transaction), "255.255.255.255", wire::kDiscoveryPort);
        std::map<std::string, Datagram> answers;
        for (auto& datagram : probe.collect(window)) answers[datagram.from] = datagram;
        return answers;
    }

    // A request by broadcast, as the library sends MODIFY and RESTART; the first answer.
    std::optional<Datagram> broadcastAndWait(const wire::Bytes& request,
                                             std::chrono::milliseconds window = 500ms) {
        UdpProbe probe;
        probe.send(request, "255.255.255.255", wire::kDiscoveryPort);
        auto answers = probe.collect(window);
        if (answers.empty()) return std::nullopt;
        return answers.front();
    }

    std::unique_ptr<SimulatorProcess> sim_;
};

}  // namespace vistrek::test
