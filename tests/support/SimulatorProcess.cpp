/*
 * Starts the device simulator as a forked child inside the device network namespace, waits for its
 * ready line on a stdout pipe, and tears it down again. The constructor creates a private
 * temporary folder holding the fleet file, the event log and the child's stderr, then calls start.
 * If start throws, the constructor stops the child and deletes the folder before rethrowing. stop
 * sends SIGTERM, polls for the exit and falls back to SIGKILL, then resets pid_ so that later
 * calls do nothing. The log queries reread the whole log file on every call, and the waits poll
 * them through PollUntil.
 */
#include "SimulatorProcess.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "PollUntil.h"

namespace vistrek::test {

namespace {

// sandboxAvailable looks this interface up by name to tell whether the process runs on the
// sandbox's PC side.
constexpr const char* kPcInterface = "vt-pc0";
// start returns only after this text appears on the child's stdout. The text may arrive split over
// several reads.
constexpr const char* kReadyLine = "vistrek-devsim ready";

// The device side of the sandbox; VISTREK_LAN_DEV_NS names another one, as
// it does for scripts/lan.
std::string deviceNamespace() {
    // An unset variable and an empty one both fall back to vt-dev.
    const char* name = std::getenv("VISTREK_LAN_DEV_NS");
    return name && *name ? name : "vt-dev";
}

std::string simulatorBinary() {
    // When the variable is unset, the path fixed at build time through the VISTREK_DEVSIM_PATH
    // macro is used.
    if (const char* path = std::getenv("VISTREK_DEVSIM")) return path;
    return VISTREK_DEVSIM_PATH;
}

// Returns an empty string when the file cannot be opened, so a start failure message then simply
// ends after the colon.
std::string readWhole(const std::string& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Reads the child's stdout until the ready line, end of file or the deadline.
bool waitForReady(int fd, std::chrono::milliseconds timeout) {
    // The remaining time is recomputed on every turn, so the whole wait stays within timeout
    // however many reads it takes.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string seen;
    while (seen.find(kReadyLine) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // poll returns 0 when the time is up and a negative value on error. Both count as not
        // ready.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[256];
        ssize_t size = read(fd, buffer, sizeof buffer);
        // A read of 0 is end of file: the child closed stdout or exited without ever printing the
        // ready line.
        if (size <= 0) return false;
        // Everything read is kept, so a ready line split across two reads is still found.
        seen.append(buffer, static_cast<size_t>(size));
    }
    return true;
}

}  // namespace

bool SimulatorProcess::sandboxAvailable() {
    // Both must hold: the PC-side interface exists, and the device namespace has its file under
    // /run/netns.
    return if_nametoindex(kPcInterface) != 0 &&
           std::filesystem::exists("/run/netns/" + deviceNamespace());
}

bool SimulatorProcess::sandboxRequired() {
    const char* value = std::getenv("VISTREK_REQUIRE_SANDBOX");
    // Only the exact value 1 requires the sandbox; "true", "0" or an empty value do not.
    return value != nullptr && std::string(value) == "1";
}

SimulatorProcess::SimulatorProcess(const std::string& fleetText, std::vector<std::string> extraArgs,
                                   std::chrono::milliseconds readyTimeout) {
    // mkdtemp rewrites the six X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/vistrek-sim-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    std::string fleetPath = folder_ + "/fleet.txt";
    logPath_ = folder_ + "/events.log";
    errorPath_ = folder_ + "/stderr.txt";
    std::ofstream(fleetPath) << fleetText;
    // Creating the empty log now lets logLines and countLog read zero lines before the simulator
    // has written anything.
    std::ofstream(logPath_).flush();  // exists before the first event
    // ip netns exec runs the simulator inside the device namespace. extraArgs follow the fixed
    // arguments, for example --seed 7 from SandboxTest.
    std::vector<std::string> arguments = {
        "ip",      "netns",   "exec",  deviceNamespace(), simulatorBinary(),
        "--fleet", fleetPath, "--log", logPath_};
    arguments.insert(arguments.end(), extraArgs.begin(), extraArgs.end());
    // start may already have forked a child before it throws, so stop runs before the folder is
    // removed. stop does nothing while pid_ is still -1.
    try {
        start(arguments, readyTimeout);
    } catch (...) {
        stop();
        std::filesystem::remove_all(folder_);
        throw;
    }
}

void SimulatorProcess::start(const std::vector<std::string>& arguments,
                             std::chrono::milliseconds readyTimeout) {
    int out[2];
    // The child writes to out[1], and the parent reads the ready line from out[0].
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Child branch: if exec fails it leaves with _exit(127), so it never returns into the test
    // runner's code.
    if (pid_ == 0) {
        // `ip netns exec` execs the simulator in this same process, which
        // keeps the signal: a crashed test leaves no simulator behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() == 1) _exit(127);  // the parent died before prctl
        // Stdout goes to the pipe. Stderr goes to stderr.txt, which start quotes in its error
        // message.
        dup2(out[1], STDOUT_FILENO);
        int error = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (error >= 0) dup2(error, STDERR_FILENO);
        close(out[0]);
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // execvp searches PATH for ip.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must close its own write end, or read would never see end of file after the child
    // exits.
    close(out[1]);
    bool ready = waitForReady(out[0], readyTimeout);
    // Later output is not needed; a closed pipe would only make it fail.
    close(out[0]);
    // stop reaps the child before the exception leaves, and the constructor's catch then removes
    // the folder.
    if (!ready) {
        stop();
        // The usual cause: another simulator already holds the ports in that namespace.
        throw std::runtime_error("vistrek-devsim did not start in " + deviceNamespace() + ": " +
                                 readWhole(errorPath_));
    }
}

int SimulatorProcess::stop() {
    // A pid_ of -1 means the child was never started or has already been stopped and reaped.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    // The child gets one second to exit on SIGTERM. With WNOHANG, each check returns at once
    // instead of blocking.
    if (PollUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                  std::chrono::seconds(1))) {
        pid_ = -1;
        // A child ended by a signal also yields -1, the same as one that had to be killed.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // SIGKILL cannot be caught, so the blocking waitpid that follows reaps the child.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

SimulatorProcess::~SimulatorProcess() {
    stop();
    // The error_code overload keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> SimulatorProcess::logLines() const {
    std::vector<std::string> lines;
    std::ifstream file(logPath_);
    // Returns an empty vector when the log cannot be opened.
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

int SimulatorProcess::countLog(const std::string& needle) const {
    int count = 0;
    // Counts matching lines, not occurrences: a line holding the needle twice adds 1.
    for (const auto& line : logLines()) count += line.find(needle) != std::string::npos;
    return count;
}

bool SimulatorProcess::waitForLog(const std::string& needle,
                                  std::chrono::milliseconds timeout) const {
    return waitForLogCount(needle, 1, timeout);
}

bool SimulatorProcess::waitForLogCount(const std::string& needle, int count,
                                       std::chrono::milliseconds timeout) const {
    // Each poll rereads the whole log through countLog.
    return PollUntil([&] { return countLog(needle) >= count; }, timeout);
}

}  // namespace vistrek::test
