// Any datagram a device or a stranger sends to the discovery library. What a
// decoder accepts must survive its encoder unchanged: a mismatch between the
// two halves of a layout would corrupt the fields the device meant.
#include "vistrek/wire/discovery_messages.h"

namespace {

using namespace vistrek::wire;

// Encodes the accepted value as a whole datagram with the input's transaction, then decodes that
// datagram's header and compares only the payload decoding; a missing header or a different value
// traps.
template <typename Value, typename Encode, typename Decode>
void roundTrip(const std::optional<Value>& value, Encode encode, Decode decode) {
    if (!value) return;
    const Bytes again = encode(*value);
    auto header = decodeDiscoveryDatagram(again);
    if (!header || decode(header->payload) != value) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView bytes(data, size);
    // Every payload decoder below is tried on the same payload, whatever type the datagram
    // carries, so each layout meets bytes shaped for the others.
    if (auto datagram = decodeDiscoveryDatagram(bytes)) {
        const ByteView payload = datagram->payload;
        // Reusing the input's transaction lets every re-encoded datagram carry the same header
        // values as the one that was accepted.
        const std::uint32_t t = datagram->transaction;
        roundTrip(
            decodeDeviceDescription(payload),
            [t](const DeviceDescription& d) { return encodeSearchReply(t, d); },
            decodeDeviceDescription);
        roundTrip(
            decodeNetParams(payload), [t](const NetParams& p) { return encodeModify(t, p); },
            decodeNetParams);
        roundTrip(
            decodeRestartPayload(payload), [t](const Mac& m) { return encodeRestart(t, m); },
            decodeRestartPayload);
        // The ack is always re-encoded as a ModifyAck, so only its payload fields take part in the
        // comparison.
        roundTrip(
            decodeAck(payload),
            [t](const Ack& a) { return encodeAck(DiscoveryType::ModifyAck, t, a); }, decodeAck);
        roundTrip(
            decodeDetectRange(payload), [t](const DetectRange& r) { return encodeDetect(t, r); },
            decodeDetectRange);
        roundTrip(
            decodeDetectOutcome(payload),
            [t](const DetectOutcome& o) { return encodeDetectReply(t, o); }, decodeDetectOutcome);
        roundTrip(
            decodeKnown(payload),
            [t](const std::vector<KnownAnswer>& k) { return encodeKnown(t, k); }, decodeKnown);
        // Only spreadMs goes back through encodeSearch, so the comparison passes only if spreadMs
        // is the whole of what decodeSearchRequest yields.
        roundTrip(
            decodeSearchRequest(payload),
            [t](const SearchRequest& r) { return encodeSearch(t, r.spreadMs); },
            decodeSearchRequest);
        // The verdict is discarded; this only runs the check on every accepted parameter set, so a
        // crash inside it surfaces.
        if (auto params = decodeNetParams(payload)) netParamsAcceptable(*params);
    }
    // The old-format messages are decoded from the raw bytes, not from a datagram payload, and
    // must survive their own encoders unchanged.
    if (auto old = decodeOldSearchReply(bytes)) {
        if (decodeOldSearchReply(encodeOldSearchReply(*old)) != old) __builtin_trap();
    }
    if (auto search = decodeOldSearch(bytes)) {
        if (decodeOldSearch(encodeOldSearch(*search)) != search) __builtin_trap();
    }
    if (auto known = decodeOldKnown(bytes)) {
        if (decodeOldKnown(encodeOldKnown(known->searchId, known->known)) != known)
            __builtin_trap();
    }
    return 0;
}
