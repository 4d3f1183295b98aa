/*
 * Encodes and decodes per-channel client lists: a 4-byte channel count, then for each channel a
 * 4-byte client count followed by that many fixed-size entries. Both list kinds go through the
 * decodeList template, which varies only the channel bound, the entry size and the entry reader.
 * Decoding fails as a whole on short data, a bad entry or left-over bytes, while encoding writes
 * the counts as given.
 */
#include <algorithm>
#include <cstring>

#include "vistrek/wire/client_payloads.h"

namespace vistrek::wire {
namespace {

// Reads a signed count and clamps it to 0..bound; nothing when bytes run out.
std::optional<int> readCount(ByteView payload, std::size_t& at, int bound) {
    // The check is written as a subtraction so it cannot overflow; at never passes the payload
    // size, because every advance is checked first.
    if (payload.size() - at < 4) return std::nullopt;
    const std::int32_t raw = getI32(payload.data() + at);
    at += 4;
    // A client count of 25 becomes 20, and -3 becomes 0.
    return std::clamp<std::int32_t>(raw, 0, bound);
}

void appendCount(Bytes& out, std::size_t count) {
    out.resize(out.size() + 4);
    putU32(&out[out.size() - 4], static_cast<std::uint32_t>(count));
}

// Shared walk over "channel count, then per channel a client count and its
// entries"; readEntry consumes one entry of entrySize bytes.
template <typename Entry, typename ReadEntry>
std::optional<std::vector<std::vector<Entry>>> decodeList(ByteView payload, int maxChannels,
                                                          std::size_t entrySize,
                                                          ReadEntry readEntry) {
    std::size_t at = 0;
    auto channels = readCount(payload, at, maxChannels);
    if (!channels) return std::nullopt;
    // The channel count is already clamped, so at most maxChannels vectors are allocated whatever
    // the wire says.
    std::vector<std::vector<Entry>> list(static_cast<std::size_t>(*channels));
    for (auto& clients : list) {
        auto count = readCount(payload, at, kMaxClientsPerChannel);
        if (!count) return std::nullopt;
        for (int i = 0; i < *count; ++i) {
            if (payload.size() - at < entrySize) return std::nullopt;
            auto entry = readEntry(payload.data() + at);
            // A text entry with no NUL in its 48 bytes fails here, and with it the whole list.
            if (!entry) return std::nullopt;
            clients.push_back(std::move(*entry));
            at += entrySize;
        }
    }
    // A channel that sends 25 clients is read as 20, which leaves 5 entries unread; those either
    // fail this check or are misread as the next count.
    if (at != payload.size()) return std::nullopt;  // left-over bytes: not this layout
    return list;
}

}  // namespace

Bytes encodeClientTextList(const ClientTextList& channels) {
    Bytes out;
    appendCount(out, channels.size());
    for (const auto& clients : channels) {
        appendCount(out, clients.size());
        for (const auto& text : clients) {
            out.resize(out.size() + kClientTextSize);
            putText(&out[out.size() - kClientTextSize], kClientTextSize, text);
        }
    }
    return out;
}

std::optional<ClientTextList> decodeClientTextList(ByteView payload) {
    return decodeList<std::string>(
        payload, kMaxChannelsEx, kClientTextSize,
        [](const std::uint8_t* at) { return getText(at, kClientTextSize); });
}

Bytes encodeClientAddressList(const ClientAddressList& channels) {
    Bytes out;
    appendCount(out, channels.size());
    for (const auto& clients : channels) {
        appendCount(out, clients.size());
        for (const auto& address : clients) out.insert(out.end(), address.begin(), address.end());
    }
    return out;
}

std::optional<ClientAddressList> decodeClientAddressList(ByteView payload) {
    // This list uses the older 16-channel bound, and each entry is the 4 raw address bytes, first
    // octet first, so no entry can fail.
    return decodeList<Ipv4>(payload, kMaxChannelsOld, 4, [](const std::uint8_t* at) {
        Ipv4 address;
        std::memcpy(address.data(), at, 4);
        return std::optional<Ipv4>(address);
    });
}

}  // namespace vistrek::wire
