#include "UpgradeLog.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

enum class Outcome { kWritten, kRetry };

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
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

Outcome TryAppend(const std::string& path, const std::string& text)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)  // removed since start-up: make it again
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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
    const bool written = WriteAll(fd, text);
    ::close(fd);  // also releases the lock
    return written ? Outcome::kWritten : Outcome::kRetry;
}

}  // namespace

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

void CreateEmptyLog(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

bool AppendLog(const std::string& path, const std::string& text, Sleeper& sleeper)
{
    // The program's own writers queue here rather than spin on the file lock;
    // the file lock keeps other processes' records whole.
    static std::mutex writers;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        {
            std::lock_guard turn(writers);
            if (TryAppend(path, text) == Outcome::kWritten)
                return true;
        }
        sleeper.SleepFor(kPause);
    }
    std::fprintf(stderr, "vistrek: could not write to the upgrade log %s (%s): %s", path.c_str(),
                 std::strerror(errno), text.c_str());
    return false;
}

bool AppendLog(const std::string& path, const std::string& text)
{
    return AppendLog(path, text, SystemClock::Instance());
}

}  // namespace vistrek
