// Any file handed to an upgrade. A header the decoder accepts must come back
// with the same values through the encoder, which recomputes the header's
// own CRC-32: nothing may be lost or reinterpreted on the way.
#include <cstring>

#include "vistrek/wire/firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrek::wire;
    const ByteView bytes(data, size);
    if (size < kFirmwareHeaderSize) return 0;
    if (auto header = decodeFirmwareHeader(bytes.first(kFirmwareHeaderSize))) {
        firmwarePayloadMatches(*header, bytes.subspan(kFirmwareHeaderSize));
        const auto again = encodeFirmwareHeader(*header);
        if (decodeFirmwareHeader(again) != header) __builtin_trap();
    }
    return 0;
}
