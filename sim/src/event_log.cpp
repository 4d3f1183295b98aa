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
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return file_ != nullptr;
}

namespace {

// Details quote what clients sent (user names, request lines): a control
// character there must not start a line of its own that looks like an event.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

}  // namespace

void EventLog::record(const Device& device, std::string_view where, std::string_view message,
                      std::string_view outcome, std::string_view detail) {
    if (!file_) return;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string mac = wire::formatMac(device.config().mac);
    std::string ip = addressText(device.net().ip);
    std::string safeDetail = printable(detail);
    std::fprintf(file_, "%.3f %s %s %.*s %.*s %.*s%s%s\n", seconds, mac.c_str(), ip.c_str(),
                 int(where.size()), where.data(), int(message.size()), message.data(),
                 int(outcome.size()), outcome.data(), safeDetail.empty() ? "" : " ",
                 safeDetail.c_str());
    // Tests read the log while the simulator runs.
    if (held_ == 0) std::fflush(file_);
}

}  // namespace vistrek::sim
