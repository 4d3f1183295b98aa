// Payloads of the client commands (docs/protocol.md §2.2, §2.3, §4).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vistrek/wire/bytes.h"

namespace vistrek::wire {

constexpr std::size_t kNonceSize = 32;
constexpr std::size_t kUserFieldSize = 20;
using Nonce = std::array<std::uint8_t, kNonceSize>;
using LoginProof = std::array<std::uint8_t, 32>;

struct LoginRequest {
    std::string user;  // at most 19 characters
    LoginProof proof{};
    bool operator==(const LoginRequest&) const = default;
};
Bytes encodeLoginRequest(const LoginRequest& login);
std::optional<LoginRequest> decodeLoginRequest(ByteView payload);

std::optional<Nonce> decodeNonce(ByteView payload);

constexpr std::size_t kVersionTextSize = 50;
struct VersionInfo {
    std::string bspVersion, programVersion, bspCompileTime, programCompileTime;
    bool operator==(const VersionInfo&) const = default;
};
Bytes encodeVersionInfo(const VersionInfo& version);
std::optional<VersionInfo> decodeVersionInfo(ByteView payload);

struct WebVersionInfo {
    std::string webVersion, webCompileTime;
    bool operator==(const WebVersionInfo&) const = default;
};
Bytes encodeWebVersionInfo(const WebVersionInfo& version);
std::optional<WebVersionInfo> decodeWebVersionInfo(ByteView payload);

// The 10-byte clock of SYNC_TIME.
struct Clock {
    std::int32_t year = 0;
    std::uint8_t month = 0, day = 0, weekday = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const Clock&) const = default;
};
constexpr std::size_t kClockSize = 10;
Bytes encodeClock(const Clock& clock);
std::optional<Clock> decodeClock(ByteView payload);
// A date that exists (leap years included), weekday 1..7, time of day valid.
bool clockIsPossible(const Clock& clock);

Bytes encodeU32(std::uint32_t value);  // channel count
std::optional<std::uint32_t> decodeU32(ByteView payload);
Bytes encodeI32(std::int32_t value);  // run time
std::optional<std::int32_t> decodeI32(ByteView payload);

// UPGRADE_DATA: offset then up to 65536 bytes.
constexpr std::size_t kMaxUpgradeChunk = 65536;
struct UpgradeChunk {
    std::uint32_t offset = 0;
    ByteView data;  // points into the decoded payload
};
Bytes encodeUpgradeChunk(std::uint32_t offset, ByteView data);
std::optional<UpgradeChunk> decodeUpgradeChunk(ByteView payload);

constexpr std::size_t kRemoteSettingsSize = 44;
constexpr std::size_t kOsdTextSize = 32;
struct RemoteSettingsValues {
    std::string osdText;  // at most 31 characters
    std::uint32_t bitrateKbps = 2048;
    std::uint8_t frameRate = 25, brightness = 50, contrast = 50, saturation = 50, hue = 50;
    std::uint8_t resolution = 0;
    bool operator==(const RemoteSettingsValues&) const = default;
};
Bytes encodeRemoteSettings(const RemoteSettingsValues& settings);
std::optional<RemoteSettingsValues> decodeRemoteSettings(ByteView payload);
// The ranges SET_REMOTE_SETTINGS accepts.
bool remoteSettingsInRange(const RemoteSettingsValues& settings);

// ---- Client lists (GET_CONNECT_IP_EX, GET_CONNECT_IP).
// Each channel's entries follow its client count. Decoding clamps the counts
// (channels to maxChannels, clients to 20, negatives to 0) before reading the
// entries, so the entries on the wire are those of the clamped counts.
constexpr int kMaxClientsPerChannel = 20;
constexpr int kMaxChannelsEx = 64;
constexpr int kMaxChannelsOld = 16;
constexpr std::size_t kClientTextSize = 48;

using ClientTextList = std::vector<std::vector<std::string>>;  // [channel][client]
using ClientAddressList = std::vector<std::vector<Ipv4>>;

Bytes encodeClientTextList(const ClientTextList& channels);
std::optional<ClientTextList> decodeClientTextList(ByteView payload);
Bytes encodeClientAddressList(const ClientAddressList& channels);
std::optional<ClientAddressList> decodeClientAddressList(ByteView payload);

}  // namespace vistrek::wire
