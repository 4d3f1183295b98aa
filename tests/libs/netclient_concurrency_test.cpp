// libnetclient used from many threads at once, as the program does: one-shot
// commands, parallel ITM upgrades and a ROM upgrade side by side, and
// TELAV_ClientExit while upgrades still run. Most useful under the thread
// sanitizer (VISTREK_SANITIZE_THREAD), which turns a race into a failure.
#include <gtest/gtest.h>
#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "PollUntil.h"
#include "netclient.h"
#include "netclient_test_support.h"
#include "scripted_tcp_device.h"

using namespace vistrek;
using namespace vistrek::testing;
using namespace std::chrono;

namespace {

class NetClientConcurrency : public ClientLibraryTest {
protected:
    FirmwareFiles files;
};

TEST_F(NetClientConcurrency, CommandsAndUpgradesFromManyThreads) {
    // A device takes one upgrade at a time, so each upgrade has its own.
    constexpr int kItm = 6;
    ScriptedTcpDevice commands;
    std::vector<std::unique_ptr<ScriptedTcpDevice>> targets;
    for (int i = 0; i <= kItm; ++i) targets.push_back(std::make_unique<ScriptedTcpDevice>());
    const std::string itm = files.make("c.itm", wire::FirmwareKind::Itm, "prog-7", 700'000);
    const std::string rom = files.make("c.rom", wire::FirmwareKind::Rom, "web-7", 700'000);

    std::vector<int> events, handles;
    for (int i = 0; i < kItm; ++i) {
        events.push_back(::eventfd(0, EFD_CLOEXEC));
        handles.push_back(
            TELAV_ClientItmUpgradeStart(kLoopback, kUser, kUser, itm.c_str(), events.back(),
                                        targets[static_cast<std::size_t>(i)]->port(), 0));
        ASSERT_GT(handles.back(), 0);
    }
    ASSERT_NE(TELAV_ClientRomUpgradeStart("r", kLoopback, kUser, kUser, targets.back()->port(),
                                          rom.c_str()),
              0);

    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                VersionRecord version{};
                uint32_t channels = 0;
                RemoteSettings settings{};
                std::strcpy(settings.osdText, "lane");
                settings.bitrateKbps = 1024u + static_cast<uint32_t>(t);
                settings.frameRate = 25;
                const bool ok = TELAV_ClientGetVersion("", kLoopback, kUser, kUser, &version,
                                                       commands.port()) &&
                                TELAV_ClientGetChannelCount("", kLoopback, &channels, nullptr,
                                                            nullptr, commands.port()) &&
                                TELAV_ClientSetRemoteSettings("", kLoopback, kUser, kUser,
                                                              &settings, commands.port()) &&
                                std::strcmp(version.programVersion, "prog-1.0") == 0 &&
                                channels == 4;
                if (!ok) ++failures;
                // Polling from every thread while the upgrade thread writes it.
                TELAV_ClientRomUpgradeState();
                TELAV_ClientItmUpgradeResult(handles[static_cast<std::size_t>(round % kItm)] +
                                             1000);
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(failures, 0);

    for (int i = 0; i < kItm; ++i) {
        ASSERT_TRUE(waitForEvent(events[static_cast<std::size_t>(i)], 15s)) << i;
        EXPECT_EQ(TELAV_ClientItmUpgradeResult(handles[static_cast<std::size_t>(i)]), 0) << i;
        ::close(events[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(waitForRomEnd(15s), TELAV_ROM_DONE);
    for (const auto& target : targets) EXPECT_EQ(target->upgradesCompleted(), 1);
}

// Upgrades held up by a device that stops answering after UPGRADE_BEGIN end
// when the library is released, before the release returns, instead of
// waiting out their read time-outs.
TEST_F(NetClientConcurrency, ExitEndsEveryUpgradeInFlightBeforeItReturns) {
    ScriptedDeviceConfig config;
    config.fault = TcpFault::StallAfterBegin;
    ScriptedTcpDevice device(config);
    const std::string itm = files.make("x.itm", wire::FirmwareKind::Itm, "prog-8", 4'000'000);
    const std::string rom = files.make("x.rom", wire::FirmwareKind::Rom, "web-8", 4'000'000);
    std::vector<int> events;
    for (int i = 0; i < 4; ++i) {
        events.push_back(::eventfd(0, EFD_CLOEXEC));
        ASSERT_GT(TELAV_ClientItmUpgradeStart(kLoopback, kUser, kUser, itm.c_str(), events.back(),
                                              device.port(), 0),
                  0);
    }
    ASSERT_NE(TELAV_ClientRomUpgradeStart("r", kLoopback, kUser, kUser, device.port(), rom.c_str()),
              0);
    // Every upgrade is under way: the device has seen each one begin.
    const auto begun = [&] {
        const auto seen = device.commandsSeen();
        return std::count(seen.begin(), seen.end(), wire::Command::UpgradeBegin);
    };
    ASSERT_TRUE(vistrek::test::PollUntil([&] { return begun() == 5; }, 10s)) << begun();

    EXPECT_NE(TELAV_ClientExit(), 0);
    for (int event : events) {
        EXPECT_TRUE(waitForEvent(event, 0ms)) << "signalled before the release returned";
        ::close(event);
    }
    EXPECT_EQ(TELAV_ClientItmUpgradeResult(1), TELAV_ITM_NOT_INITIALISED);
    ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(TELAV_ClientRomUpgradeState(), TELAV_ROM_SEND_FAILED);
}

// A caller that polls the result instead of waiting for the event may close
// the eventfd as soon as the result is in: the library must have written it
// by then, or its late write lands on whatever reuses the descriptor.
TEST_F(NetClientConcurrency, EventIsWrittenBeforeTheResultIsReported) {
    for (int round = 0; round < 3000; ++round) {
        const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        const int handle = TELAV_ClientItmUpgradeStart(kLoopback, kUser, kUser,
                                                       files.missing().c_str(), event, 1, 0);
        ASSERT_GT(handle, 0);
        int result = -8;
        const auto giveUp = steady_clock::now() + 5s;
        while ((result = TELAV_ClientItmUpgradeResult(handle)) == -8 &&
               steady_clock::now() < giveUp) {}
        ASSERT_EQ(result, -1);
        std::uint64_t value = 0;
        ASSERT_EQ(::read(event, &value, sizeof value), static_cast<ssize_t>(sizeof value))
            << "round " << round;
        ::close(event);
    }
}

// Polling the state until it is final and starting the next upgrade at once
// must work: a final state means nothing runs any more.
TEST_F(NetClientConcurrency, RomStartRightAfterAFinalStateIsAccepted) {
    for (int round = 0; round < 3000; ++round) {
        ASSERT_NE(
            TELAV_ClientRomUpgradeStart("r", kLoopback, kUser, kUser, 1, files.missing().c_str()),
            0)
            << "round " << round;
        int state = TELAV_ROM_RUNNING;
        const auto giveUp = steady_clock::now() + 5s;
        while ((state = TELAV_ClientRomUpgradeState()) == TELAV_ROM_RUNNING &&
               steady_clock::now() < giveUp) {}
        ASSERT_EQ(state, TELAV_ROM_OPEN_FAILED);
    }
}

}  // namespace
