// Any datagram a device or a stranger sends to the discovery library.
#include "vistrek/wire/discovery_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrek::wire;
    const ByteView bytes(data, size);
    if (auto datagram = decodeDiscoveryDatagram(bytes)) {
        decodeDeviceDescription(datagram->payload);
        decodeNetParams(datagram->payload);
        decodeRestartPayload(datagram->payload);
        decodeAck(datagram->payload);
        decodeDetectRange(datagram->payload);
        decodeDetectOutcome(datagram->payload);
    }
    decodeOldSearchReply(bytes);
    isOldSearch(bytes);
    return 0;
}
