// Shared helpers of the network client tests: firmware files on disk,
// waiting for an eventfd and for the end of a ROM upgrade.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "PollUntil.h"
#include "netclient.h"
#include "vistrek/wire/firmware.h"

namespace vistrek::testing {

inline constexpr const char* kLoopback = "127.0.0.1";
inline constexpr const char* kUser = "246135";  // the default account, user and password

// The client library brought up for one test and released after it.
class ClientLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(TELAV_ClientInit(1025, nullptr, 0, 0, 0), 0); }
    void TearDown() override { TELAV_ClientExit(); }
};

// Polls the ROM state until it leaves "running" or the limit passes.
inline int waitForRomEnd(std::chrono::milliseconds limit) {
    int state = TELAV_ROM_RUNNING;
    vistrek::test::PollUntil(
        [&] { return (state = TELAV_ClientRomUpgradeState()) != TELAV_ROM_RUNNING; }, limit);
    return state;
}

class FirmwareFiles {
public:
    FirmwareFiles() {
        dir_ = std::filesystem::temp_directory_path() /
               ("vistrek-fw-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
    }
    ~FirmwareFiles() { std::filesystem::remove_all(dir_); }

    // A valid image whose payload spans several UPGRADE_DATA chunks.
    std::string make(const std::string& name, wire::FirmwareKind kind, const std::string& version,
                     std::size_t payloadSize = 300'000) {
        wire::Bytes payload(payloadSize);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<std::uint8_t>(i * 31 + 7);
        return write(name, wire::makeFirmwareImage(kind, version, "2024-06-01 12:00:00", payload));
    }

    std::string write(const std::string& name, const wire::Bytes& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::string missing() const { return (dir_ / "no-such-file.rom").string(); }

private:
    std::filesystem::path dir_;
    static inline int counter_ = 0;
};

// True when the eventfd was signalled within the time-out (consumes it).
inline bool waitForEvent(int eventFd, std::chrono::milliseconds timeout) {
    pollfd entry{eventFd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) != 1) return false;
    std::uint64_t value = 0;
    return ::read(eventFd, &value, sizeof value) == sizeof value && value >= 1;
}

}  // namespace vistrek::testing
