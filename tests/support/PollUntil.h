// The one way tests wait for a state they cannot be told about: ask again
// until it holds or a generous bound passes. The bound is a guard against a
// hang, never a figure under test.
#pragma once

#include <chrono>
#include <thread>

namespace vistrek::test {

// Calls `holds` until it returns true or `bound` has passed; returns its last
// answer. Between two asks the thread yields the processor for a moment, so a
// poll of another process does not spin a core.
template <typename Holds>
bool PollUntil(Holds&& holds, std::chrono::milliseconds bound) {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= giveUp) return holds();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace vistrek::test
