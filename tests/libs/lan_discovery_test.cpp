// libvistrek against the simulator inside the private LAN sandbox.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "PollUntil.h"
#include "netclient.h"
#include "simulator_lan.h"
#include "vistrek.h"
#include "vistrek/wire/bytes.h"

using namespace vistrek;
using namespace std::chrono;

namespace {

// Four current-dialect devices (one in a foreign subnet), all losing 30% of
// what reaches them; an old-dialect device; one answering both; one sending
// garbage; one silent.
const char* const kFleet =
    R"(defaults mask=255.255.255.0 gw=192.168.1.1 web=80 data=8000 restart=1500
mac=00:56:54:10:00:01 ip=192.168.1.10 name="Lossy A" type=server channels=1 loss=0.3 badpixels=3 measure=800
mac=00:56:54:10:00:02 ip=192.168.1.11 name="Lossy B" type=decoder channels=4 loss=0.3 detect_result=-4 measure=200
mac=00:56:54:10:00:03 ip=192.168.1.12 name="Lossy C" type=server channels=16 loss=0.3 web=8080 data=8001
mac=00:56:54:10:00:04 ip=10.77.0.5 name="Branch" mask=255.255.255.0 gw=10.77.0.1 type=server channels=2 loss=0.3
mac=00:56:54:10:00:05 ip=192.168.1.30 name="Old only" type=server channels=1 dialect=old
mac=00:56:54:10:00:06 ip=192.168.1.31 name="Both" type=server channels=2 dialect=both
mac=00:56:54:10:00:07 ip=192.168.1.40 name="Garbage" type=server channels=1 garbage
mac=00:56:54:10:00:08 ip=192.168.1.41 name="Silent" type=server channels=1 silent
)";

struct Seen {
    int count = 0;
    int deviceType = 0;
    std::string name, ip, netmask, gateway, multicastIp, dns;
    int webPort = 0, dataPort = 0, multicastPort = 0, channels = 0;
};
std::mutex g_seenMutex;
std::map<std::string, Seen> g_seen;  // by MAC text

int recordDevice(int deviceType, const char* serverName, const char* ip, const uint8_t* mac,
                 int webPort, int dataPort, const char* netmask, const char* gateway,
                 const char* multicastIp, const char* dns, int multicastPort, int channelCount) {
    wire::Mac bytes;
    std::copy(mac, mac + 6, bytes.begin());
    std::lock_guard lock(g_seenMutex);
    Seen& seen = g_seen[wire::formatMac(bytes)];
    seen = {seen.count + 1, deviceType, serverName, ip,       netmask,       gateway,
            multicastIp,    dns,        webPort,    dataPort, multicastPort, channelCount};
    return 1;
}

std::map<std::string, Seen> searchFor(int waitMs, bool older, milliseconds* took = nullptr) {
    g_seen.clear();
    const auto start = steady_clock::now();
    const int ok = older ? VISTREK_Searchcam_old(waitMs, recordDevice, 0)
                         : VISTREK_Searchcam(waitMs, recordDevice, 0);
    if (took) *took = duration_cast<milliseconds>(steady_clock::now() - start);
    EXPECT_NE(ok, 0);
    return g_seen;
}

const uint8_t kMacA[6] = {0x00, 0x56, 0x54, 0x10, 0x00, 0x01};
const uint8_t kMacSilent[6] = {0x00, 0x56, 0x54, 0x10, 0x00, 0x08};

class DiscoveryOnLan : public vistrek::testing::SimulatorLan {
protected:
    void SetUp() override {
        SimulatorLan::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(VISTREK_Init(), 0);
        ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
        startSimulator(kFleet);
    }
    void TearDown() override {
        VISTREK_Cleanup();
        TELAV_ClientExit();
        SimulatorLan::TearDown();
    }
};

// The wait is the behaviour here: the search never returns early, and its
// one generous upper bound leaves the exact overrun to the benchmark.
TEST_F(DiscoveryOnLan, SearchFindsEveryDeviceOnceDespiteLossWithinItsWait) {
    milliseconds took{};
    const auto found = searchFor(2000, false, &took);
    EXPECT_GE(took, 2000ms);
    const char* expected[] = {"00:56:54:10:00:01", "00:56:54:10:00:02", "00:56:54:10:00:03",
                              "00:56:54:10:00:04", "00:56:54:10:00:06"};
    EXPECT_EQ(found.size(), std::size(expected));
    for (const char* mac : expected) {
        ASSERT_TRUE(found.count(mac)) << mac;
        EXPECT_EQ(found.at(mac).count, 1) << mac;
    }
    const Seen& c = found.at("00:56:54:10:00:03");
    EXPECT_EQ(c.name, "Lossy C");
    EXPECT_EQ(c.ip, "192.168.1.12");
    EXPECT_EQ(c.netmask, "255.255.255.0");
    EXPECT_EQ(c.webPort, 8080);
    EXPECT_EQ(c.dataPort, 8001);
    EXPECT_EQ(c.channels, 16);
    EXPECT_EQ(found.at("00:56:54:10:00:04").ip, "10.77.0.5");  // foreign subnet accepted
    EXPECT_EQ(found.at("00:56:54:10:00:02").deviceType, 2);
}

// The program may search from two windows at once: each call takes only the
// answers to its own request, and neither disturbs the other.
thread_local std::map<std::string, int> t_answers;

int countOnThisThread(int, const char*, const char*, const uint8_t* mac, int, int, const char*,
                      const char*, const char*, const char*, int, int) {
    wire::Mac bytes;
    std::copy(mac, mac + 6, bytes.begin());
    ++t_answers[wire::formatMac(bytes)];
    return 1;
}

TEST_F(DiscoveryOnLan, ConcurrentSearchesEachReportEveryDeviceOnce) {
    std::map<std::string, int> results[3];
    std::vector<std::thread> searches;
    for (auto& result : results) {
        searches.emplace_back([&result] {
            EXPECT_NE(VISTREK_Searchcam(1000, countOnThisThread, 0), 0);
            result = t_answers;
        });
    }
    for (auto& search : searches) search.join();
    for (const auto& result : results) {
        EXPECT_EQ(result.size(), 5u);
        for (const auto& [mac, count] : result) EXPECT_EQ(count, 1) << mac;
    }
}

TEST_F(DiscoveryOnLan, OlderSearchFindsOnlyOlderDialectDevices) {
    const auto found = searchFor(1000, true);
    ASSERT_EQ(found.size(), 2u);
    const Seen& old = found.at("00:56:54:10:00:05");
    EXPECT_EQ(old.name, "Old only");
    EXPECT_EQ(old.ip, "192.168.1.30");
    EXPECT_EQ(old.multicastIp, "0.0.0.0");
    EXPECT_EQ(old.dns, "0.0.0.0");
    EXPECT_EQ(old.multicastPort, 0);
    EXPECT_TRUE(found.count("00:56:54:10:00:06"));
}

TEST_F(DiscoveryOnLan, ModifyTakesEffectDespiteLoss) {
    ASSERT_NE(VISTREK_ModifyNetParam(kMacA, "Moved A", "192.168.1.60", "255.255.255.0", "", "", "",
                                     8081, 8100, 0, 0),
              0);
    const auto found = searchFor(1000, false);
    ASSERT_TRUE(found.count("00:56:54:10:00:01"));
    const Seen& a = found.at("00:56:54:10:00:01");
    EXPECT_EQ(a.ip, "192.168.1.60");
    EXPECT_EQ(a.name, "Moved A");
    EXPECT_EQ(a.gateway, "0.0.0.0");
    EXPECT_EQ(a.dataPort, 8100);
    uint32_t channels = 0;
    EXPECT_NE(TELAV_ClientGetChannelCount("A", "192.168.1.60", &channels, nullptr, nullptr, 8100),
              0);
}

// What went out is read from the devices' log, not from the clock.
TEST_F(DiscoveryOnLan, ModifyFailures) {
    const std::string modifyA = "00:56:54:10:00:01 192.168.1.10 udp:47800 MODIFY";
    const std::string modifySilent = "00:56:54:10:00:08 192.168.1.41 udp:47800 MODIFY";
    // Each try reaches a device twice (limited and directed broadcast).
    // Refused by the device, which answers with status 1: the refusal ends
    // the call, so only the copies of one try were answered. The device
    // loses requests (30 %), so earlier tries may have gone unanswered.
    EXPECT_EQ(VISTREK_ModifyNetParam(kMacA, "A", "224.0.0.1", "255.255.255.0", "", "", "", 80, 8000,
                                     0, 0),
              0);
    ASSERT_TRUE(sim().waitForLog(modifyA + " answered"));
    // The call ends at the refusal, while the other copy of that try may
    // still be on its way: every try's two copies are counted.
    const int logged = sim().countLog(modifyA);
    ASSERT_TRUE(sim().waitForLogCount(modifyA, logged + logged % 2));
    EXPECT_LE(sim().countLog(modifyA + " answered"), 2);
    const int modifiesOfA = sim().countLog(modifyA);
    // Invalid text: nothing is sent at all. Five tries at the silent device
    // follow; once the device has logged them, the invalid call's request
    // would have arrived long before.
    EXPECT_EQ(VISTREK_ModifyNetParam(kMacA, "A", "192.168.1.300", "255.255.255.0", "", "", "", 80,
                                     8000, 0, 0),
              0);
    EXPECT_EQ(VISTREK_ModifyNetParam(kMacSilent, "S", "192.168.1.61", "255.255.255.0", "", "", "",
                                     80, 8000, 0, 0),
              0);
    EXPECT_TRUE(sim().waitForLogCount(modifySilent + " off", 10));
    EXPECT_EQ(sim().countLog(modifySilent), 10) << "five tries, then it gives up";
    EXPECT_EQ(sim().countLog(modifyA), modifiesOfA);
    EXPECT_EQ(VISTREK_Restart(kMacSilent, 0), 0);
}

// A device in a foreign subnet is found and moved by MAC; as on a real LAN,
// the PC has no route to that subnet, so TCP reaches it only once it is in
// the PC's own.
TEST_F(DiscoveryOnLan, AForeignSubnetDeviceIsReachedByTcpOnlyAfterItMoves) {
    const uint8_t macBranch[6] = {0x00, 0x56, 0x54, 0x10, 0x00, 0x04};
    uint32_t channels = 0;
    EXPECT_EQ(TELAV_ClientGetChannelCount("B", "10.77.0.5", &channels, nullptr, nullptr, 8000), 0);
    ASSERT_NE(VISTREK_ModifyNetParam(macBranch, "Branch", "192.168.1.70", "255.255.255.0",
                                     "192.168.1.1", "", "", 80, 8000, 0, 0),
              0);
    EXPECT_NE(TELAV_ClientGetChannelCount("B", "192.168.1.70", &channels, nullptr, nullptr, 8000),
              0);
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(sim().countLog("10.77.0.5 tcp:"), 0) << "nothing reached the old address";
}

// Silent for its restart time (1.5 s), then back: polled, not slept through.
TEST_F(DiscoveryOnLan, RestartSilencesTheDeviceForItsRestartTime) {
    ASSERT_NE(VISTREK_Restart(kMacA, 0), 0);
    uint32_t channels = 0;
    EXPECT_EQ(TELAV_ClientGetChannelCount("A", "192.168.1.10", &channels, nullptr, nullptr, 8000),
              0);
    EXPECT_TRUE(vistrek::test::PollUntil(
        [&] {
            return TELAV_ClientGetChannelCount("A", "192.168.1.10", &channels, nullptr, nullptr,
                                               8000) != 0;
        },
        15s))
        << "the device came back after its restart";
}

TEST_F(DiscoveryOnLan, DetectBadPointsOutcomes) {
    uint16_t count = 0, low = 0, high = 255;
    EXPECT_GT(VISTREK_DetectBadPoints("192.168.1.10", &count, &low, &high), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(VISTREK_DetectBadPoints("192.168.1.11", &count, &low, &high), -4);
    EXPECT_EQ(VISTREK_DetectBadPoints("192.168.1", &count, &low, &high), -2);
    // A silent device's bound: lan_timeout_test.cpp, with the bounds scaled down.
}

// Twelve requests, two copies of each (limited and directed broadcast), and
// yet one answer: the repeats that reach a device whose answer is waiting,
// or whose answer the PC has listed as known, draw nothing.
TEST_F(DiscoveryOnLan, ADeviceHeardOnceIsAskedNoMore) {
    const std::string both = "00:56:54:10:00:06 192.168.1.31 ";
    const struct {
        const char* dialect;
        bool older;
        std::string search;
    } dialects[] = {
        {"current", false, both + "udp:47800 SEARCH"},
        {"older", true, both + "udp:47801 OLD_SEARCH"},
    };
    for (const auto& d : dialects) {
        EXPECT_EQ(searchFor(1000, d.older).count("00:56:54:10:00:06"), 1u) << d.dialect;
        ASSERT_TRUE(sim().waitForLogCount(d.search, 24)) << d.dialect;
        EXPECT_EQ(sim().countLog(d.search + " answered"), 1) << d.dialect;
        EXPECT_GE(sim().countLog(d.search + " known"), 20) << d.dialect;
    }
}

// The kernel refuses every send: a full send buffer, a neighbour entry it
// cannot make, a filter. Nothing went out, so nothing can answer, and the
// call says the search failed instead of reporting an empty LAN; the next
// search, with sends allowed again, works.
int failSendsOnThisThread(int error) {
#if defined(__x86_64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
    // Sends to an IPv4 address only: the interface list comes over netlink,
    // whose sendto names a shorter address.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendmsg, 4, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendmmsg, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sendto, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[5])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, sizeof(sockaddr_in), 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // Only this thread and the threads it starts: the filter goes with the
    // search's own receiving thread and ends with the thread.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
}

TEST_F(DiscoveryOnLan, ASearchWhoseRequestsCannotBeSentFails) {
    const struct {
        const char* cause;
        int error;
    } refusals[] = {
        {"send buffer full", EAGAIN},
        {"no buffer space", ENOBUFS},
        {"no neighbour entry", EINVAL},
        {"filtered", EPERM},
    };
    for (const auto& refusal : refusals) {
        int current = -1, older = -1;
        std::thread([&] {
            ASSERT_EQ(failSendsOnThisThread(refusal.error), 0) << std::strerror(errno);
            current = VISTREK_Searchcam(300, recordDevice, 0);
            older = VISTREK_Searchcam_old(300, recordDevice, 0);
        }).join();
        EXPECT_EQ(current, 0) << refusal.cause;
        EXPECT_EQ(older, 0) << refusal.cause;
    }
    EXPECT_EQ(sim().countLog("SEARCH"), 0) << "a request went out";
    EXPECT_EQ(searchFor(500, false).size(), 5u);
}

TEST_F(DiscoveryOnLan, CallsAfterCleanupFailCleanly) {
    EXPECT_NE(VISTREK_Cleanup(), 0);
    EXPECT_NE(VISTREK_Cleanup(), 0);
    EXPECT_EQ(VISTREK_Searchcam(500, recordDevice, 0), 0);
    EXPECT_EQ(VISTREK_Restart(kMacA, 0), 0);
    uint16_t count = 0, low = 0, high = 0;
    EXPECT_EQ(VISTREK_DetectBadPoints("192.168.1.10", &count, &low, &high), -3);
}

}  // namespace
