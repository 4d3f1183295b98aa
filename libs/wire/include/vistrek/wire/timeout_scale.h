// One setting shortens every time-out of both device libraries, for tests
// that wait for one to pass: VISTREK_TIMEOUT_SCALE, a factor above 0 and at
// most 1, read once. Other values are ignored, so it can only ever shorten.
#pragma once

#include <chrono>

namespace vistrek::wire {

// The factor from VISTREK_TIMEOUT_SCALE, 1 without it.
double timeoutScale();
// `timeout` times the factor, at least 1 ms.
std::chrono::milliseconds scaled(std::chrono::milliseconds timeout);

}  // namespace vistrek::wire
