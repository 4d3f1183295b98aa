// How long devices have been running, asked over TCP port 3001 with one
// 88-byte request each. Every device is asked at once from one poll loop on
// the calling thread, so silent devices cost one time-out in all, not one each;
// only when the process runs out of descriptors do the rest wait for a free one.
#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistrek {

constexpr std::size_t kRunTimeHeaderSize = 88;

// The request, byte for byte: head mark, command 299, tail mark, zeros.
std::array<uint8_t, kRunTimeHeaderSize> RunTimeRequest();

// "%d DAYS %d HOURS %d MINUTES %d SECONDS"; empty for 0.
QString FormatRunTime(int32_t seconds);

struct RunTimeOptions {
    uint16_t port = 3001;
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds replyTimeout{3000};
    // Connections open at once; the rest wait for a free place. By default
    // every device at once, as far as the open-file limit allows with room
    // kept for the rest of the program.
    std::size_t maxInFlight = SIZE_MAX;
};

// One answer per address, in order: the run time in seconds (0 when the
// device answered without one), or nothing when the device could not be
// asked (no connection, closed early, time-out).
std::vector<std::optional<int32_t>> QueryRunTimes(const std::vector<std::string>& ips,
                                                  const RunTimeOptions& options = {});

// Raises this process's soft limit of open files to its hard limit, so that
// thousands of devices can be asked at once. Returns the limit now in force.
std::size_t RaiseOpenFileLimit();

}  // namespace vistrek
