#include "vistrek/wire/timeout_scale.h"

#include <cstdlib>

namespace vistrek::wire {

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

std::chrono::milliseconds scaled(std::chrono::milliseconds timeout) {
    const auto value = static_cast<std::chrono::milliseconds::rep>(
        static_cast<double>(timeout.count()) * timeoutScale());
    return std::chrono::milliseconds(value > 0 ? value : 1);
}

}  // namespace vistrek::wire
