// A bounded fan-out for blocking library calls to many devices: a handful of
// threads share the work, so a batch costs about its slowest devices rather
// than the sum of them, without a thread per device.
#pragma once

#include <cstddef>
#include <functional>

namespace vistrek {

// Runs work(0) .. work(count - 1), at most `width` at a time, and returns once
// every one has run. It blocks: call it off the window's thread. Where no
// further thread can be started, the calling thread does the rest.
void RunFannedOut(std::size_t count, std::size_t width,
                  const std::function<void(std::size_t)>& work);

}  // namespace vistrek
