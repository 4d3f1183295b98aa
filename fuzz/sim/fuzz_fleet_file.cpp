// Any fleet file a tester writes. The parser may refuse it only with a
// FleetError naming the line; any other exception, or a crash, is a fault.
#include <string_view>

#include "fleet_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        vistrek::sim::parseFleet(text);
    } catch (const vistrek::sim::FleetError&) {}
    return 0;
}
