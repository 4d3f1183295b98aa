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

constexpr const char* kPcNamespace = "/run/netns/vt-pc";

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

}  // namespace

void SimulatorLan::SetUpTestSuite() {
    if (!std::filesystem::exists(VISTREK_DEVSIM_PATH)) {
        skipReason_ = "simulator not built: " VISTREK_DEVSIM_PATH;
        return;
    }
    if (::geteuid() != 0) {
        skipReason_ = "the sandbox needs root";
        return;
    }
    if (!std::filesystem::exists(kPcNamespace)) {
        const std::string up = std::string(VISTREK_SOURCE_DIR) + "/scripts/lan up";
        if (std::system(up.c_str()) != 0 || !std::filesystem::exists(kPcNamespace)) {
            skipReason_ = "the private LAN sandbox could not be brought up";
            return;
        }
    }
    const int ns = ::open(kPcNamespace, O_RDONLY | O_CLOEXEC);
    // Only a thread that joined the PC namespace may go on: otherwise the
    // tests would broadcast on the real network.
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
        skipReason_ = "cannot enter the PC namespace";
    }
    ::close(ns);
}

void SimulatorLan::SetUp() {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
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
    simulatorPid_ = ::fork();
    if (simulatorPid_ == 0) {
        ::execlp("ip", "ip", "netns", "exec", "vt-dev", VISTREK_DEVSIM_PATH, "--fleet",
                 fleetPath.c_str(), "--log", logPath.c_str(), "--seed", "7",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!canConnect(readyIp, readyPort)) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "simulator did not come up";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void SimulatorLan::stopSimulator() {
    if (simulatorPid_ <= 0) return;
    ::kill(simulatorPid_, SIGTERM);
    ::waitpid(simulatorPid_, nullptr, 0);
    simulatorPid_ = -1;
}

}  // namespace vistrek::testing
