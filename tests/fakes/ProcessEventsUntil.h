// Waiting on a state that the user-interface thread brings about: its
// events are handled between the asks, so queued results and timers run.
#pragma once

#include <QCoreApplication>
#include <chrono>

#include "PollUntil.h"

namespace vistrek::testing {

template <typename Done>
bool ProcessEventsUntil(Done&& done, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    return vistrek::test::PollUntil(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        bound);
}

}  // namespace vistrek::testing
