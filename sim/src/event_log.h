// One line per message that reached a device, so tests can check what
// happened:  <seconds since start> <mac> <device ip> <where> <message> <outcome> [detail]
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace vistrek::sim {

class Device;

class EventLog {
public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // An empty path logs nothing.
    bool open(const std::string& path);
    void record(const Device& device, std::string_view where, std::string_view message,
                std::string_view outcome, std::string_view detail = {});

private:
    std::FILE* file_ = nullptr;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace vistrek::sim
