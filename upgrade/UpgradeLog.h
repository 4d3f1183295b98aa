// The upgrade log: one line per device of every batch of this run.
#pragma once

#include <string>

namespace vistrek {

class Sleeper;

// "C:\update.log" on Windows, update.log in the user's home folder elsewhere.
std::string DefaultUpgradeLogPath();

// Creates the log empty, truncating an earlier one. Failure is ignored: the
// program runs on without a log.
void CreateEmptyLog(const std::string& path);

// Appends one whole record. Writers take turns: each holds an exclusive lock
// on the file while it writes, so concurrent records never mix. A log that
// has gone missing is created again. Other failures are retried a bounded
// number of times with short pauses through `sleeper`, so no caller waits for
// ever; a record that still cannot be written is reported on the standard
// error output and the call returns false.
bool AppendLog(const std::string& path, const std::string& text, Sleeper& sleeper);
bool AppendLog(const std::string& path, const std::string& text);

}  // namespace vistrek
