// TCP client protocol: the 88-byte message header (docs/protocol.md §2.1,
// also used by the run-time query of §4) and the command numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "vistrek/wire/bytes.h"

namespace vistrek::wire {

constexpr std::uint32_t kHeadMark = 0x123AB678;
constexpr std::uint32_t kTailMark = 0x876CD321;
constexpr std::size_t kClientHeaderSize = 88;
constexpr std::size_t kClientAreaSize = 64;
constexpr std::int32_t kMaxClientPayload = 65536 + 8;
constexpr std::uint16_t kRunTimePort = 3001;

enum class Command : std::uint16_t {
    Challenge = 1,
    Login = 2,
    GetVersion = 10,
    GetWebVersion = 11,
    SyncTime = 12,
    RestoreDefault = 13,
    GetChannelCount = 14,
    GetConnectIpEx = 15,
    GetConnectIp = 16,
    SetPassword = 17,
    GetTime = 18,
    UpgradeBegin = 20,
    UpgradeData = 21,
    UpgradeEnd = 22,
    GetRemoteSettings = 30,
    SetRemoteSettings = 31,
    RunTime = 299,
};

enum class Status : std::uint16_t {
    Done = 0,
    NotLoggedIn = 1,  // also: wrong credentials
    NotSupported = 2,
    UnknownCommand = 3,
    Invalid = 4,
    FirmwareRejected = 5,
    Busy = 6,
};

struct ClientHeader {
    Command command{};
    Status status = Status::Done;
    std::uint32_t sequence = 0;
    std::int32_t payloadLength = 0;
    std::array<std::uint8_t, kClientAreaSize> area{};
    bool operator==(const ClientHeader&) const = default;
};

std::array<std::uint8_t, kClientHeaderSize> encodeClientHeader(const ClientHeader& header);
// Needs exactly 88 bytes; checks both marks and the payload length range.
std::optional<ClientHeader> decodeClientHeader(ByteView bytes);

// Header plus payload; the header's payloadLength is taken from the payload.
Bytes encodeClientMessage(ClientHeader header, ByteView payload);

}  // namespace vistrek::wire
