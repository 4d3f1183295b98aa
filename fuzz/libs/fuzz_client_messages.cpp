// Any bytes a device sends back over the client connection (and a client
// sends to the simulator). Whatever a decoder accepts must come back the same
// through its encoder.
#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"

namespace {

using namespace vistrek::wire;

template <typename Value, typename Encode, typename Decode>
void roundTrip(const std::optional<Value>& value, Encode encode, Decode decode) {
    if (value && decode(encode(*value)) != value) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView bytes(data, size);
    if (size >= kClientHeaderSize) {
        auto header = decodeClientHeader(bytes.first(kClientHeaderSize));
        if (header) {
            const auto again = encodeClientHeader(*header);
            if (decodeClientHeader(again) != header) __builtin_trap();
        }
    }
    decodeNonce(bytes);
    roundTrip(decodeLoginRequest(bytes), encodeLoginRequest, decodeLoginRequest);
    roundTrip(decodeVersionInfo(bytes), encodeVersionInfo, decodeVersionInfo);
    roundTrip(decodeWebVersionInfo(bytes), encodeWebVersionInfo, decodeWebVersionInfo);
    if (auto clock = decodeClock(bytes)) {
        clockIsPossible(*clock);
        roundTrip(clock, encodeClock, decodeClock);
    }
    roundTrip(decodeU32(bytes), encodeU32, decodeU32);
    roundTrip(decodeI32(bytes), encodeI32, decodeI32);
    if (auto chunk = decodeUpgradeChunk(bytes)) {
        const Bytes again = encodeUpgradeChunk(chunk->offset, chunk->data);
        if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) __builtin_trap();
    }
    if (auto settings = decodeRemoteSettings(bytes)) {
        remoteSettingsInRange(*settings);
        roundTrip(settings, encodeRemoteSettings, decodeRemoteSettings);
    }
    // Lists: decoding clamps counts, so only a second round must be exact.
    roundTrip(decodeClientTextList(bytes), encodeClientTextList, decodeClientTextList);
    roundTrip(decodeClientAddressList(bytes), encodeClientAddressList, decodeClientAddressList);
    return 0;
}
