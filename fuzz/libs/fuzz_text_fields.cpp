// Address and MAC texts a user or a device supplies.
#include <string_view>

#include "vistrek/wire/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrek::wire;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto address = parseIpv4(text)) {
        // What the parser accepts must print back as the very same text.
        if (formatIpv4(*address) != text) __builtin_trap();
    }
    parseMac(text);
    getText(data, size);
    return 0;
}
