// What the network services share: the event loop, the fleet, the log and
// the fault dice.
#pragma once

#include <asio.hpp>
#include <functional>
#include <random>

#include "event_log.h"
#include "fleet.h"

namespace vistrek::sim {

struct Simulation {
    asio::io_context& io;
    Fleet& fleet;
    EventLog& log;
    std::mt19937_64 dice;
    // Called when a device's ports may have changed, so listeners follow.
    std::function<void()> portsChanged;

    bool loses(const Device& device) { return happens(device.faults().loss); }
    bool losesAnswer(const Device& device) { return happens(device.faults().answerLoss); }
    bool happens(double probability) {
        return probability > 0.0 &&
               std::uniform_real_distribution<double>(0.0, 1.0)(dice) < probability;
    }
    // Same length as the real answer, so garbage never amplifies either.
    std::vector<uint8_t> garbage(size_t size) {
        std::vector<uint8_t> bytes(size);
        for (auto& byte : bytes) byte = static_cast<uint8_t>(dice());
        return bytes;
    }
};

}  // namespace vistrek::sim
