#include "firmware_upgrade.h"

#include <deque>
#include <fstream>

#include "client_session.h"
#include "vistrek/wire/client_payloads.h"

namespace vistrek::netclient {
namespace {

// Chunks in flight before the first answer is awaited: keeps the link busy
// over a slow or distant path without unbounded buffering.
constexpr std::size_t kChunksInFlight = 4;

struct LoadedImage {
    int code = kUpgradeDone;
    wire::Bytes bytes;  // header + payload
};

LoadedImage loadImage(const std::string& path, wire::FirmwareKind kind) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {kUpgradeOpenFailed, {}};
    wire::Bytes bytes(wire::kFirmwareHeaderSize);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {kUpgradeReadFailed, {}};
    auto header = wire::decodeFirmwareHeader(bytes);
    if (!header || header->kind != kind) return {kUpgradeReadFailed, {}};
    // One byte more than announced tells a file with trailing bytes.
    bytes.resize(wire::kFirmwareHeaderSize + header->payloadLength + 1);
    file.read(reinterpret_cast<char*>(&bytes[wire::kFirmwareHeaderSize]),
              static_cast<std::streamsize>(header->payloadLength + 1));
    if (file.bad() || static_cast<std::size_t>(file.gcount()) != header->payloadLength)
        return {kUpgradeReadFailed, {}};
    bytes.pop_back();
    if (!wire::firmwarePayloadMatches(*header,
                                      wire::ByteView(bytes).subspan(wire::kFirmwareHeaderSize)))
        return {kUpgradeReadFailed, {}};
    return {kUpgradeDone, std::move(bytes)};
}

int codeFor(SessionError error) {
    switch (error) {
        case SessionError::None: return kUpgradeDone;
        case SessionError::BadAddress: return kUpgradeBadAddress;
        case SessionError::ConnectFailed: return kUpgradeLinkFailed;
        case SessionError::TransferFailed: return kUpgradeSendFailed;
        case SessionError::LoginRefused: return kUpgradeLoginRefused;
    }
    return kUpgradeSendFailed;
}

int codeFor(const std::optional<Answer>& answer) {
    if (!answer) return kUpgradeSendFailed;
    return answer->status == wire::Status::Done ? kUpgradeDone : kUpgradeRefused;
}

int sendPayload(ClientSession& session, wire::ByteView payload,
                const std::atomic<bool>& keepGoing) {
    std::size_t inFlight = 0;
    for (std::size_t offset = 0; offset < payload.size(); offset += wire::kMaxUpgradeChunk) {
        if (!keepGoing) return kUpgradeSendFailed;
        const auto chunk = payload.subspan(offset, std::min(wire::kMaxUpgradeChunk,
                                                            payload.size() - offset));
        if (!session.send(wire::Command::UpgradeData,
                          wire::encodeUpgradeChunk(static_cast<std::uint32_t>(offset), chunk)))
            return kUpgradeSendFailed;
        if (++inFlight < kChunksInFlight) continue;
        if (int code = codeFor(session.receive(wire::Command::UpgradeData))) return code;
        --inFlight;
    }
    for (; inFlight > 0; --inFlight)
        if (int code = codeFor(session.receive(wire::Command::UpgradeData))) return code;
    return kUpgradeDone;
}

// Log in, BEGIN, every chunk, END: one session, the first failure ends it.
int transfer(wire::FirmwareKind kind, const UpgradeTarget& target, wire::ByteView bytes,
             const std::atomic<bool>& keepGoing) {
    ClientSession session;
    if (int code = codeFor(session.open(target.ip.c_str(), target.port))) return code;
    if (int code = codeFor(session.login(target.user.c_str(), target.password.c_str())))
        return code;
    // The kind in the area lets the device refuse an image meant for the other flow.
    if (int code = codeFor(session.call(wire::Command::UpgradeBegin,
                                        bytes.first(wire::kFirmwareHeaderSize),
                                        static_cast<std::uint8_t>(kind))))
        return code;
    if (int code = sendPayload(session, bytes.subspan(wire::kFirmwareHeaderSize), keepGoing))
        return code;
    return codeFor(session.call(wire::Command::UpgradeEnd));
}

}  // namespace

int runFirmwareUpgrade(wire::FirmwareKind kind, const UpgradeTarget& target,
                       const std::atomic<bool>& keepGoing) {
    // Runs on a detached thread: nothing may escape it, not even running
    // out of memory for a large image.
    LoadedImage image;
    try {
        image = loadImage(target.path, kind);
    } catch (const std::bad_alloc&) {
        return kUpgradeReadFailed;
    }
    if (image.code != kUpgradeDone) return image.code;
    try {
        return transfer(kind, target, image.bytes, keepGoing);
    } catch (const std::exception&) {
        return kUpgradeSendFailed;
    }
}

}  // namespace vistrek::netclient

