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
    bool enabled() const { return file_ != nullptr; }
    void record(const Device& device, std::string_view where, std::string_view message,
                std::string_view outcome, std::string_view detail = {});

    // Lines recorded while a Batch lives are written when it ends, not one
    // by one: a search of a big fleet logs a line per device and request.
    // The batch must end before the answers it logs leave.
    class Batch {
    public:
        explicit Batch(EventLog& log) : log_(log) { ++log_.held_; }
        ~Batch() {
            if (--log_.held_ == 0 && log_.file_) std::fflush(log_.file_);
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        EventLog& log_;
    };

private:
    std::FILE* file_ = nullptr;
    int held_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace vistrek::sim
