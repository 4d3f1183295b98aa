// A MAC as one integer, so tables of thousands of devices hash it cheaply.
#pragma once

#include <array>
#include <cstdint>

namespace vistrek {

using MacKey = uint64_t;

inline MacKey ToMacKey(const std::array<uint8_t, 6>& mac)
{
    MacKey key = 0;
    for (uint8_t byte : mac)
        key = key << 8 | byte;
    return key;
}

}  // namespace vistrek
