// Any file handed to an upgrade.
#include "vistrek/wire/firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrek::wire;
    const ByteView bytes(data, size);
    if (size < kFirmwareHeaderSize) return 0;
    if (auto header = decodeFirmwareHeader(bytes.first(kFirmwareHeaderSize)))
        firmwarePayloadMatches(*header, bytes.subspan(kFirmwareHeaderSize));
    return 0;
}
