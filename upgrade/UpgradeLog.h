// The upgrade log: one line per device of every batch of this run.
#pragma once

#include <string>

namespace vistrek {

// "C:\update.log" on Windows, update.log in the user's home folder elsewhere.
std::string DefaultUpgradeLogPath();

// Creates the log empty, truncating an earlier one. Failure is ignored: the
// program runs on without a log.
void CreateEmptyLog(const std::string& path);

}  // namespace vistrek
