// Runs vistrek-devsim on the device side of the LAN sandbox for one test.
//
//   scripts/test                                  (a private sandbox for the run)
//   scripts/lan up; scripts/lan pc ctest ...      (tests run inside vt-pc)
//
//   VISTREK_NEED_SANDBOX();                       (SandboxGuard.h, in SetUp)
//   SimulatorProcess sim("mac=00:56:54:00:00:01 ip=192.168.1.10 name=cam\n");
//   ... talk to 192.168.1.10 ...
//   EXPECT_TRUE(sim.waitForLog("192.168.1.10 udp:47800 SEARCH answered"));
//
// The constructor writes the fleet text (sim/README.md) to a private
// temporary folder, starts `ip netns exec vt-dev vistrek-devsim --fleet ...
// --log ...` and returns once the simulator says it is ready (every socket
// bound); it throws std::runtime_error with the simulator's error output
// otherwise. The destructor stops the simulator (SIGTERM, then SIGKILL) and
// removes the folder. Should the test process die first, the kernel kills
// the simulator with it (parent-death signal), so no orphan keeps the
// sandbox's ports. The binary is the one built with the tests, or
// $VISTREK_DEVSIM when set; the device namespace is vt-dev, or
// $VISTREK_LAN_DEV_NS when set (scripts/lan reads the same variable).
//
// CMake: link the target `vistrek_sim_process`. Several test folders use it,
// so add it only once:
//   if(NOT TARGET vistrek_sim_process)
//     add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/../support ${CMAKE_BINARY_DIR}/tests/support)
//   endif()
#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

namespace vistrek::test {

class SimulatorProcess {
public:
    static constexpr const char* kSkipReason =
        "needs the LAN sandbox: run 'scripts/lan up', then the tests with 'scripts/lan pc ...'";

    // True inside the sandbox's PC side (vt-pc0 is present) with the device
    // namespace present.
    static bool sandboxAvailable();
    // True when VISTREK_REQUIRE_SANDBOX=1 (scripts/test, CI): a missing
    // sandbox is then a failure, not a reason to skip.
    static bool sandboxRequired();

    explicit SimulatorProcess(const std::string& fleetText, std::vector<std::string> extraArgs = {},
                              std::chrono::milliseconds readyTimeout = std::chrono::seconds(10));
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The event log: one line per message that reached a device (sim/README.md).
    const std::string& logPath() const { return logPath_; }
    std::vector<std::string> logLines() const;
    // Lines containing `needle`, at the moment of the call.
    int countLog(const std::string& needle) const;
    // Waits until some log line contains `needle`.
    bool waitForLog(const std::string& needle,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Waits until at least `count` log lines contain `needle`.
    bool waitForLogCount(const std::string& needle, int count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    pid_t pid() const { return pid_; }
    // Stops the simulator now (SIGTERM, SIGKILL after a second); the
    // destructor then has nothing left to do. Returns its exit code, which is
    // 0 for a clean stop, or -1 when it had to be killed or was not running.
    int stop();

private:
    void start(const std::vector<std::string>& arguments, std::chrono::milliseconds readyTimeout);

    std::string folder_;
    std::string logPath_;
    std::string errorPath_;
    pid_t pid_ = -1;
};

}  // namespace vistrek::test
