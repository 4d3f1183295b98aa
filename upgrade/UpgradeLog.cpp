#include "UpgradeLog.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Clock.h"

namespace vistrek {
namespace {

// A foreign holder of the lock or a full disk gets this many tries, 20 ms
// apart: a second at most, then the worker goes on without its line.
constexpr int kAttempts = 50;
constexpr std::chrono::milliseconds kPause{20};

enum class Outcome { kWritten, kRetry, kRefused };

// Says once per run that the log stands refused; the lines themselves then go
// to the standard error output one by one.
void TellRefusedOnce(const std::string& path)
{
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr,
                     "vistrek: %s is not a regular file of its own (a link or something else "
                     "stands there): nothing is written through it; upgrade results go to the "
                     "standard error output instead\n",
                     path.c_str());
}

// Opens the log for writing without following a link and without blocking,
// and keeps it only when it is a regular file with no other name: whatever
// else stands there (a link to another file, a FIFO, a device, a second name
// of another file) must never be written through. -1 with `refused` set when
// something else stands there, -1 alone for other failures (errno tells).
int OpenLogFile(const std::string& path, int flags, bool& refused)
{
    refused = false;
    const int fd = ::open(path.c_str(),
                          flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A link (ELOOP), a FIFO with no reader (ENXIO), a folder (EISDIR).
        refused = errno == ELOOP || errno == ENXIO || errno == EISDIR;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1) {
        ::close(fd);
        refused = true;
        errno = EPERM;
        return -1;
    }
    return fd;
}

Outcome TryAppend(const std::string& path, const std::string& text, std::size_t& done)
{
    bool refused = false;
    int fd = OpenLogFile(path, O_APPEND, refused);
    if (fd < 0 && !refused && errno == ENOENT)  // removed since start-up: make it again
        fd = OpenLogFile(path, O_APPEND | O_CREAT, refused);
    if (refused)
        return Outcome::kRefused;
    if (fd < 0)
        return Outcome::kRetry;
    // Our own writers take turns before they get here; another process that
    // holds the lock is waited for by the caller's paced retries, never by
    // blocking on it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Outcome::kRetry;
    }
    // Removed while we waited for the lock: the line would vanish with the
    // old file, so write it to the new one.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_nlink == 0) {
        ::close(fd);
        return Outcome::kRetry;
    }
    const bool written = WriteFrom(fd, text, done);
    ::close(fd);  // also releases the lock
    return written ? Outcome::kWritten : Outcome::kRetry;
}

}  // namespace

// Writes text from `done` on and moves `done` along, so a record cut short
// (a full disk) is completed from where it stopped, never written again
// from its start.
bool WriteFrom(int fd, const std::string& text, std::size_t& done)
{
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::string DefaultUpgradeLogPath()
{
#if defined(_WIN32)
    return "C:\\update.log";
#else
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user && user->pw_dir ? user->pw_dir : "/tmp";
    }
    return std::string(home) + "/update.log";
#endif
}

bool CreateEmptyLog(const std::string& path)
{
    bool refused = false;
    // Emptied only once it is known to be the log itself: truncating on open
    // would empty whatever file a link there points to.
    const int fd = OpenLogFile(path, O_CREAT, refused);
    if (refused)
        TellRefusedOnce(path);
    if (fd < 0)
        return !refused;
    const bool emptied = ::ftruncate(fd, 0) == 0;
    ::close(fd);
    return emptied;
}

LogOutcome WriteLogRecord(const std::string& path, const std::string& text, Sleeper& sleeper)
{
    // The program's own writers queue here rather than spin on the file lock;
    // the file lock keeps other processes' records whole.
    // Never destroyed: a worker may still write while the process exits.
    static auto* writers = new std::mutex;
    std::size_t done = 0;
    int failure = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        Outcome outcome;
        {
            std::lock_guard turn(*writers);
            outcome = TryAppend(path, text, done);
            failure = errno;
        }
        if (outcome == Outcome::kWritten)
            return LogOutcome::kWritten;
        if (outcome == Outcome::kRefused) {
            TellRefusedOnce(path);
            std::fprintf(stderr, "vistrek: upgrade result: %s", text.c_str());
            return LogOutcome::kRefused;
        }
        sleeper.SleepFor(kPause);
    }
    std::fprintf(stderr, "vistrek: could not write to the upgrade log %s (%s): %s", path.c_str(),
                 std::strerror(failure), text.c_str() + done);
    return LogOutcome::kLost;
}

bool AppendLog(const std::string& path, const std::string& text, Sleeper& sleeper)
{
    return WriteLogRecord(path, text, sleeper) == LogOutcome::kWritten;
}

bool AppendLog(const std::string& path, const std::string& text)
{
    return AppendLog(path, text, SystemClock::Instance());
}

}  // namespace vistrek
