// The upgrade log: one line per device of every batch of this run.
#pragma once

#include <string>

namespace vistrek {

class Sleeper;

// "C:\update.log" on Windows, update.log in the user's home folder elsewhere.
std::string DefaultUpgradeLogPath();

// Creates the log empty, truncating an earlier one. It is opened without
// following a link and emptied only when it is a regular file of its own;
// when something else stands there, that is said once on the standard error
// output, nothing is written through it, and this returns false. Other
// failures are ignored: the program runs on without a log.
bool CreateEmptyLog(const std::string& path);

enum class LogOutcome {
    kWritten,
    kLost,     // could not be written in the bounded retries
    kRefused,  // something other than a regular file stands at the path
};

// Writes text from `done` on and moves `done` along, so a record cut short
// (a full disk) is completed from where it stopped, never written again from
// its start. False on an error that stops it.
bool WriteFrom(int fd, const std::string& text, std::size_t& done);

// Appends one whole record. Writers take turns: each holds an exclusive lock
// on the file while it writes, so concurrent records never mix. A log that
// has gone missing is created again. Other failures are retried a bounded
// number of times with short pauses through `sleeper`, so no caller waits for
// ever, and a record cut short is completed from where it stopped. A record
// that cannot be written is reported on the standard error output instead.
LogOutcome WriteLogRecord(const std::string& path, const std::string& text, Sleeper& sleeper);
// The same, true when the record was written.
bool AppendLog(const std::string& path, const std::string& text, Sleeper& sleeper);
bool AppendLog(const std::string& path, const std::string& text);

}  // namespace vistrek
