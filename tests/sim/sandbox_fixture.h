// Tests that run the simulator on the sandbox's device side and talk to it
// from the PC side with raw sockets.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "PollUntil.h"
#include "SandboxGuard.h"
#include "SimulatorProcess.h"
#include "lan_probe.h"
#include "vistrek/wire/discovery_messages.h"

namespace vistrek::test {

class SandboxTest : public ::testing::Test {
protected:
    void SetUp() override { VISTREK_NEED_SANDBOX(); }

    void startSimulator(const std::string& fleet) {
        sim_ = std::make_unique<SimulatorProcess>(fleet, std::vector<std::string>{"--seed", "7"});
    }

    // One broadcast SEARCH; the answers, by sender, once `expected` have
    // come (or after a bound of a few seconds).
    std::map<std::string, Datagram> search(size_t expected, uint32_t transaction = 1) {
        UdpProbe probe;
        probe.send(wire::encodeSearch(transaction), "255.255.255.255", wire::kDiscoveryPort);
        std::map<std::string, Datagram> answers;
        for (auto& datagram : probe.collect(expected)) answers[datagram.from] = datagram;
        return answers;
    }

    // A request by broadcast, as the library sends MODIFY and RESTART; the first answer.
    std::optional<Datagram> broadcastAndWait(const wire::Bytes& request) {
        UdpProbe probe;
        probe.send(request, "255.255.255.255", wire::kDiscoveryPort);
        auto answers = probe.collect(1);
        if (answers.empty()) return std::nullopt;
        return answers.front();
    }

    // Polls until the device at ip answers on a TCP port again (after a
    // restart), at most `limit`.
    static bool waitUntilAnswering(const std::string& ip, uint16_t port,
                                   std::chrono::milliseconds limit = 10s) {
        return vistrek::test::PollUntil(
            [&] {
                TcpProbe probe;
                return probe.connect(ip, port) && probe.call(wire::Command::GetChannelCount);
            },
            limit);
    }

    std::unique_ptr<SimulatorProcess> sim_;
};

}  // namespace vistrek::test
