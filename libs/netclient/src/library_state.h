// Whether the library is between TELAV_ClientInit and TELAV_ClientExit.
#pragma once

#include <atomic>

namespace vistrek::netclient {

std::atomic<bool>& libraryRunning();

}  // namespace vistrek::netclient
