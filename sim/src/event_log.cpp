#include "event_log.h"

#include "address.h"
#include "device.h"

namespace vistrek::sim {

EventLog::~EventLog() {
    if (file_) std::fclose(file_);
}

bool EventLog::open(const std::string& path) {
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void EventLog::record(const Device& device, std::string_view where, std::string_view message,
                      std::string_view outcome, std::string_view detail) {
    if (!file_) return;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string mac = wire::formatMac(device.config().mac);
    std::string ip = addressText(device.net().ip);
    std::fprintf(file_, "%.3f %s %s %.*s %.*s %.*s%s%.*s\n", seconds, mac.c_str(), ip.c_str(),
                 int(where.size()), where.data(), int(message.size()), message.data(),
                 int(outcome.size()), outcome.data(), detail.empty() ? "" : " ",
                 int(detail.size()), detail.data());
    // Tests read the log while the simulator runs.
    std::fflush(file_);
}

}  // namespace vistrek::sim
