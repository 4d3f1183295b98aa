#include "timeouts.h"

#include <cstdlib>

namespace vistrek::netclient {

double timeoutScale() {
    static const double scale = [] {
        const char* text = std::getenv("VISTREK_TIMEOUT_SCALE");
        if (text == nullptr) return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // Only ever shorter: a typo must not make a real site wait longer.
        return end != text && *end == '\0' && value > 0.0 && value <= 1.0 ? value : 1.0;
    }();
    return scale;
}

milliseconds scaled(milliseconds timeout) {
    const auto value = static_cast<milliseconds::rep>(static_cast<double>(timeout.count()) * timeoutScale());
    return milliseconds(value > 0 ? value : 1);
}

milliseconds transferBound(std::uint64_t payloadBytes) {
    const auto atFloor = milliseconds(payloadBytes * 1000 / kFloorBytesPerSecond);
    return transferGrace() + scaled(atFloor);
}

}  // namespace vistrek::netclient
