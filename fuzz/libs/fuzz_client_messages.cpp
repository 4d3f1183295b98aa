// Any bytes a device sends back over the client connection.
#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrek::wire;
    const ByteView bytes(data, size);
    if (size >= kClientHeaderSize) decodeClientHeader(bytes.first(kClientHeaderSize));
    decodeNonce(bytes);
    decodeLoginRequest(bytes);
    decodeVersionInfo(bytes);
    decodeWebVersionInfo(bytes);
    if (auto clock = decodeClock(bytes)) clockIsPossible(*clock);
    decodeU32(bytes);
    decodeI32(bytes);
    decodeUpgradeChunk(bytes);
    if (auto settings = decodeRemoteSettings(bytes)) remoteSettingsInRange(*settings);
    decodeClientTextList(bytes);
    decodeClientAddressList(bytes);
    return 0;
}
