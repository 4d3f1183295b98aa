/*
 * Gives each test process its own network sandbox and the device simulator inside it.
 * SetUpTestSuite copies the project's LAN script with namespace names built from the process id,
 * brings it up as root, and moves the calling thread into the PC-side namespace; any failure is
 * kept in skipReason_, and SetUp then skips every test. Each test gets its own work directory;
 * startSimulator forks the simulator into the device-side namespace and polls until a TCP port
 * accepts. TearDown stops that child and removes the directory, and an atexit handler takes the
 * sandbox down when the process ends.
 */
#include "simulator_lan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vistrek::testing {
namespace {

// Readiness probe: true only when a listener accepts a blocking connect on ip:port. Each call
// opens and closes its own socket, so the polling loop can call it again and again.
bool canConnect(const std::string& ip, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A sandbox of our own, built by the project's script under other names, so
// tests never meet another simulator someone runs in the shared one.
std::string privateSandboxScript() {
    // The pid ties the script path and both namespace names to this process; takeSandboxDown and
    // deviceNamespace rebuild the same names from getpid, so all three must keep the same
    // patterns.
    const std::string pid = std::to_string(::getpid());
    const std::string path = "/tmp/vistrek-lan-" + pid + ".sh";
    std::ifstream in(std::string(VISTREK_SOURCE_DIR) + "/scripts/lan");
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 is a prefix test: only lines that begin with the assignment are
        // rewritten, and every other line is copied unchanged.
        if (line.rfind("PC_NS=", 0) == 0) line = "PC_NS=vtl-pc-" + pid;
        if (line.rfind("DEV_NS=", 0) == 0) line = "DEV_NS=vtl-dev-" + pid;
        out << line << '\n';
    }
    return path;
}

void takeSandboxDown() {
    const std::string script = "/tmp/vistrek-lan-" + std::to_string(::getpid()) + ".sh";
    // Output is discarded and the exit status is ignored, since this runs from atexit, where
    // nothing is left to report to.
    std::system(("bash " + script + " down >/dev/null 2>&1").c_str());
    std::filesystem::remove(script);
}

}  // namespace

std::string SimulatorLan::deviceNamespace() { return "vtl-dev-" + std::to_string(::getpid()); }

void SimulatorLan::SetUpTestSuite() {
    // The static flag brings the sandbox up at most once per process, whichever suite calls first;
    // a recorded skipReason_ also returns at once, so a failed attempt is never retried.
    static bool built = false;
    if (built || !skipReason_.empty()) return;
    if (!std::filesystem::exists(VISTREK_DEVSIM_PATH)) {
        skipReason_ = "simulator not built: " VISTREK_DEVSIM_PATH;
        return;
    }
    if (!std::filesystem::exists(std::string(VISTREK_SOURCE_DIR) + "/scripts/lan")) {
        skipReason_ = "scripts/lan is missing";
        return;
    }
    if (::geteuid() != 0) {
        skipReason_ = "the sandbox needs root";
        return;
    }
    const std::string script = privateSandboxScript();
    // Registered before "up" runs, so a sandbox that comes up only partly is still torn down at
    // exit.
    std::atexit(takeSandboxDown);
    const std::string pcNamespace = "/run/netns/vtl-pc-" + std::to_string(::getpid());
    // Both the script's exit status and the namespace file under /run/netns must confirm the PC
    // side exists.
    if (std::system(("bash " + script + " up").c_str()) != 0 ||
        !std::filesystem::exists(pcNamespace)) {
        skipReason_ = "the private LAN sandbox could not be brought up";
        return;
    }
    const int ns = ::open(pcNamespace.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a thread inside the PC namespace may go on: otherwise the tests
    // would broadcast on the real network.
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
        skipReason_ = "cannot enter the PC namespace";
        return;
    }
    ::close(ns);
    built = true;
}

void SimulatorLan::SetUp() {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    // Pid plus test name gives every test a separate directory for its fleet file and log.
    workDir_ = std::filesystem::temp_directory_path() /
               ("vistrek-lan-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(workDir_);
}

void SimulatorLan::TearDown() {
    stopSimulator();
    if (!workDir_.empty()) std::filesystem::remove_all(workDir_);
}

void SimulatorLan::startSimulator(const std::string& fleet, const std::string& readyIp,
                                  int readyPort) {
    const std::string fleetPath = workDir_ + "/test.fleet";
    const std::string logPath = workDir_ + "/devsim.log";
    std::ofstream(fleetPath) << fleet;
    const std::string deviceSide = deviceNamespace();  // before fork: it names our pid
    simulatorPid_ = ::fork();
    // Child branch: ip netns exec runs the simulator inside the device namespace. If exec fails,
    // _exit(127) ends the child without running atexit handlers, so the child cannot tear down the
    // parent's sandbox.
    if (simulatorPid_ == 0) {
        ::execlp("ip", "ip", "netns", "exec", deviceSide.c_str(), VISTREK_DEVSIM_PATH, "--fleet",
                 fleetPath.c_str(), "--log", logPath.c_str(), "--seed", "7",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Polls every 50 ms for up to 5 s. On timeout, ASSERT_LT fails the test and returns from this
    // function; the child stays running until TearDown stops it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!canConnect(readyIp, readyPort)) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "simulator did not come up";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void SimulatorLan::stopSimulator() {
    // A pid of zero or below means nothing is running; resetting it to -1 afterwards makes a
    // second call, such as the one in TearDown, a no-op.
    if (simulatorPid_ <= 0) return;
    ::kill(simulatorPid_, SIGTERM);
    ::waitpid(simulatorPid_, nullptr, 0);
    simulatorPid_ = -1;
}

}  // namespace vistrek::testing
