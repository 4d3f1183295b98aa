// Any file handed to an upgrade. A header the decoder accepts must come back
// with the same values through the encoder, which recomputes the header's
// own CRC-32: nothing may be lost or reinterpreted on the way.
#include <zlib.h>

#include "vistrek/wire/firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrek::wire;
    const ByteView bytes(data, size);
    // The folding CRC-32 must agree with zlib's everywhere, split or not.
    const std::uint32_t expected =
        static_cast<std::uint32_t>(::crc32(0, data, static_cast<uInt>(size)));
    if (crc32Of(bytes) != expected ||
        crc32Update(crc32Of(bytes.first(size / 3)), bytes.subspan(size / 3)) != expected)
        __builtin_trap();
    if (size < kFirmwareHeaderSize) return 0;
    if (auto header = decodeFirmwareHeader(bytes.first(kFirmwareHeaderSize))) {
        firmwarePayloadMatches(*header, bytes.subspan(kFirmwareHeaderSize));
        const auto again = encodeFirmwareHeader(*header);
        if (decodeFirmwareHeader(again) != header) __builtin_trap();
    }
    return 0;
}
