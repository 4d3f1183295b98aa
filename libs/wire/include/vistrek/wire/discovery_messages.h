// UDP discovery and management datagrams (docs/protocol.md §1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vistrek/wire/bytes.h"

namespace vistrek::wire {

constexpr std::uint16_t kDiscoveryPort = 47800;
constexpr std::uint16_t kOldDiscoveryPort = 47801;
constexpr std::size_t kDiscoveryHeaderSize = 16;
constexpr std::uint8_t kDiscoveryVersion = 2;

enum class DiscoveryType : std::uint8_t {
    Search = 1,
    SearchReply = 2,
    Modify = 3,
    ModifyAck = 4,
    Restart = 5,
    RestartAck = 6,
    Detect = 7,
    DetectReply = 8,
    Known = 9,
};

// Payload size each type must carry; 0 for an unknown type and for KNOWN,
// whose size follows its count. Every request is at least as long as the
// answer it draws.
std::size_t discoveryPayloadSize(DiscoveryType type);

// A device answers a SEARCH at a random moment within the spread the
// request names (0: at once), so that thousands of answers do not arrive
// at the same instant.
struct SearchRequest {
    std::uint16_t spreadMs = 0;
    bool operator==(const SearchRequest&) const = default;
};

// An answer the PC already holds. A device listed in a KNOWN of a
// transaction stays silent to that transaction's SEARCHes.
struct KnownAnswer {
    Mac mac{};
    Ipv4 ip{};
    bool operator==(const KnownAnswer&) const = default;
};
// Entries per KNOWN datagram: either dialect's datagram then fits one
// Ethernet frame (at most 1460 bytes of UDP payload).
constexpr std::size_t kMaxKnownPerDatagram = 144;

// What a device says about itself (SEARCH_REPLY).
struct DeviceDescription {
    Mac mac{};
    std::int32_t deviceType = 1;
    std::int32_t channelCount = 0;
    Ipv4 ip{}, netmask{}, gateway{}, multicastIp{}, dns{};
    std::uint16_t webPort = 0, dataPort = 0, multicastPort = 0;
    std::string serverName;  // at most 39 characters survive encoding
    bool operator==(const DeviceDescription&) const = default;
};

// The new parameters a MODIFY carries.
struct NetParams {
    Mac mac{};
    Ipv4 ip{}, netmask{}, gateway{}, multicastIp{}, dns{};
    std::uint16_t webPort = 0, dataPort = 0, multicastPort = 0;
    std::string serverName;
    bool operator==(const NetParams&) const = default;
};

enum class AckStatus : std::uint16_t { Done = 0, Refused = 1 };

struct Ack {
    Mac mac{};
    std::uint16_t status = 0;  // AckStatus
    bool operator==(const Ack&) const = default;
};

// DETECT: minimum and maximum allowed, then 8 reserved zero bytes.
struct DetectRange {
    std::uint16_t minAllowed = 0, maxAllowed = 0;
    bool operator==(const DetectRange&) const = default;
};

struct DetectOutcome {
    std::int32_t result = 0;  // above 0 = measured, otherwise an error number
    std::uint16_t badPointCount = 0, minimum = 0, maximum = 0;
    bool operator==(const DetectOutcome&) const = default;
};

// A datagram whose header checked out; payload points into the caller's bytes.
struct DiscoveryDatagram {
    DiscoveryType type{};
    std::uint32_t transaction = 0;
    ByteView payload;
};

// Checks magic, version, known type, exact datagram length and the payload
// size the type requires.
std::optional<DiscoveryDatagram> decodeDiscoveryDatagram(ByteView datagram);

Bytes encodeSearch(std::uint32_t transaction, std::uint16_t spreadMs = 0);
// KNOWN draws no answer. At most kMaxKnownPerDatagram entries; callers cut
// longer lists into several datagrams.
Bytes encodeKnown(std::uint32_t transaction, std::span<const KnownAnswer> known);
Bytes encodeSearchReply(std::uint32_t transaction, const DeviceDescription& device);
Bytes encodeModify(std::uint32_t transaction, const NetParams& params);
Bytes encodeRestart(std::uint32_t transaction, const Mac& mac);
// type is ModifyAck or RestartAck.
Bytes encodeAck(DiscoveryType type, std::uint32_t transaction, const Ack& ack);
Bytes encodeDetect(std::uint32_t transaction, const DetectRange& range);
Bytes encodeDetectReply(std::uint32_t transaction, const DetectOutcome& outcome);

// Payload decoders: each checks the size and the text terminators.
std::optional<SearchRequest> decodeSearchRequest(ByteView payload);
std::optional<std::vector<KnownAnswer>> decodeKnown(ByteView payload);
std::optional<DeviceDescription> decodeDeviceDescription(ByteView payload);
std::optional<NetParams> decodeNetParams(ByteView payload);
std::optional<Mac> decodeRestartPayload(ByteView payload);
std::optional<Ack> decodeAck(ByteView payload);
std::optional<DetectRange> decodeDetectRange(ByteView payload);
std::optional<DetectOutcome> decodeDetectOutcome(ByteView payload);

// MODIFY values a device must refuse: IP 0.0.0.0, 255.x.x.x or 224.0.0.0 and
// above; a netmask that is not contiguous; a web or data port of 0.
bool netParamsAcceptable(const NetParams& params);

// ---- Older dialect (port 47801): one 104-byte request, one 104-byte answer,
// and OLD_KNOWN, which draws no answer.

constexpr std::size_t kOldDatagramSize = 104;

// What the request's padding may carry: a search id that ties it to
// OLD_KNOWN datagrams (0: none, as from a PC that predates them) and the
// spread of the answers.
struct OldSearchRequest {
    std::uint32_t searchId = 0;
    std::uint16_t spreadMs = 0;
    bool operator==(const OldSearchRequest&) const = default;
};

struct OldKnown {
    std::uint32_t searchId = 0;
    std::vector<KnownAnswer> known;
    bool operator==(const OldKnown&) const = default;
};

struct OldDeviceDescription {
    Mac mac{};
    std::uint16_t webPort = 0;
    std::string serverName;  // at most 31 characters survive encoding
    Ipv4 ip{}, netmask{}, gateway{};
    std::uint16_t dataPort = 0;
    std::uint8_t deviceType = 1;
    std::uint8_t channelCount = 0;
    bool operator==(const OldDeviceDescription&) const = default;
};

Bytes encodeOldSearch(const OldSearchRequest& request = {});
std::optional<OldSearchRequest> decodeOldSearch(ByteView datagram);
bool isOldSearch(ByteView datagram);
// At most kMaxKnownPerDatagram entries, as encodeKnown.
Bytes encodeOldKnown(std::uint32_t searchId, std::span<const KnownAnswer> known);
std::optional<OldKnown> decodeOldKnown(ByteView datagram);
Bytes encodeOldSearchReply(const OldDeviceDescription& device);
// Also refuses address texts that are not dotted IPv4.
std::optional<OldDeviceDescription> decodeOldSearchReply(ByteView datagram);

}  // namespace vistrek::wire
