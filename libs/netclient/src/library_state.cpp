#include "library_state.h"

namespace vistrek::netclient {

std::atomic<bool>& libraryRunning() {
    // Never destroyed: an upgrade thread may still look at it while the
    // process exits.
    static auto* running = new std::atomic<bool>(false);
    return *running;
}

}  // namespace vistrek::netclient
