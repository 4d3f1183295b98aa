// Runs a blocking call off the user-interface thread while that thread waits
// in a local event loop: the window keeps painting and posted work (such as
// rows found by a search) is handled, but no user input is taken until the
// call returns.
#pragma once

#include <functional>

namespace vistrek {

int RunBlockingCall(const std::function<int()>& call);

}  // namespace vistrek
