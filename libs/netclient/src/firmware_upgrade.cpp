#include "firmware_upgrade.h"

#include <array>
#include <cstring>
#include <fstream>

#include "client_session.h"
#include "library_state.h"
#include "vistrek/wire/client_payloads.h"

namespace vistrek::netclient {
namespace {

// Chunks sent before the first answer is awaited (1 MiB): the device's
// answers then come back while the next chunks are already on their way, so
// neither the link nor the device waits for the other.
constexpr std::size_t kChunksInFlight = 16;
// Chunks read from the file and written to the socket at a time: fewer
// system calls and wake-ups than one chunk each.
constexpr std::size_t kChunksPerWrite = 4;

// The file, checked as far as that is possible without reading the payload:
// header, kind and exact length. The payload streams from the file while it
// is sent, so an upgrade holds one write's worth of chunks in memory, not
// the whole image (up to 64 MiB, for each of any number of upgrades).
struct ImageFile {
    int code = kUpgradeDone;
    std::ifstream file;
    std::array<std::uint8_t, wire::kFirmwareHeaderSize> head{};
    wire::FirmwareHeader header;
};

ImageFile openImage(const std::string& path, wire::FirmwareKind kind) {
    ImageFile image;
    image.file.open(path, std::ios::binary | std::ios::ate);
    if (!image.file) {
        image.code = kUpgradeOpenFailed;
        return image;
    }
    image.code = kUpgradeReadFailed;
    const std::streamoff size = image.file.tellg();
    image.file.seekg(0);
    if (!image.file.read(reinterpret_cast<char*>(image.head.data()), image.head.size()))
        return image;
    auto header = wire::decodeFirmwareHeader(image.head);
    // A file longer or shorter than its header says is not this image.
    if (!header || header->kind != kind ||
        size != static_cast<std::streamoff>(wire::kFirmwareHeaderSize + header->payloadLength))
        return image;
    image.header = std::move(*header);
    image.code = kUpgradeDone;
    return image;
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

// Sends the payload in order, reading it from the file chunk by chunk, and
// checks it against the header's CRC-32 on the way. A payload that does not
// match (the file is damaged, or changed since it was opened) ends the
// upgrade before UPGRADE_END, so the device never takes it.
int sendPayload(ClientSession& session, ImageFile& image, unsigned life) {
    const std::size_t length = image.header.payloadLength;
    std::vector<std::uint8_t> buffer(std::min(length, kChunksPerWrite * wire::kMaxUpgradeChunk));
    std::array<std::array<std::uint8_t, 4>, kChunksPerWrite> offsets{};
    std::uint32_t crc = 0;
    std::size_t inFlight = 0;
    for (std::size_t offset = 0; offset < length; offset += buffer.size()) {
        if (!stillAlive(life)) return kUpgradeSendFailed;
        const std::size_t size = std::min(buffer.size(), length - offset);
        const std::size_t chunks = (size + wire::kMaxUpgradeChunk - 1) / wire::kMaxUpgradeChunk;
        // Room in the window first. Once it is full, wait for the oldest
        // answer and take every answer already there, so the next chunks
        // leave in a burst instead of one per wake-up.
        while (inFlight + chunks > kChunksInFlight) {
            do {
                if (int code = codeFor(session.receive(wire::Command::UpgradeData))) return code;
                --inFlight;
            } while (inFlight > 0 && session.answerWaiting());
        }
        if (!image.file.read(reinterpret_cast<char*>(buffer.data()),
                             static_cast<std::streamsize>(size)))
            return kUpgradeReadFailed;
        crc = wire::crc32Update(crc, wire::ByteView(buffer.data(), size));
        for (std::size_t i = 0, at = 0; at < size; ++i, at += wire::kMaxUpgradeChunk) {
            wire::putU32(offsets[i].data(), static_cast<std::uint32_t>(offset + at));
            session.queue(wire::Command::UpgradeData,
                          {wire::ByteView(offsets[i]),
                           wire::ByteView(buffer.data() + at,
                                          std::min(wire::kMaxUpgradeChunk, size - at))});
        }
        if (!session.flush()) return kUpgradeSendFailed;
        inFlight += chunks;
    }
    for (; inFlight > 0; --inFlight)
        if (int code = codeFor(session.receive(wire::Command::UpgradeData))) return code;
    if (crc != image.header.payloadCrc) return kUpgradeReadFailed;
    return kUpgradeDone;
}

// Log in, BEGIN, every chunk, END: one session, the first failure ends it.
int transfer(wire::FirmwareKind kind, const UpgradeTarget& target, ImageFile& image,
             unsigned life) {
    ClientSession session(life);
    if (int code = codeFor(session.open(target.ip.c_str(), target.port))) return code;
    if (int code = codeFor(session.login(target.user.c_str(), target.password.c_str())))
        return code;
    // The kind in the area lets the device refuse an image meant for the other flow.
    if (int code = codeFor(session.call(wire::Command::UpgradeBegin, image.head,
                                        static_cast<std::uint8_t>(kind))))
        return code;
    if (int code = sendPayload(session, image, life)) return code;
    return codeFor(session.call(wire::Command::UpgradeEnd));
}

}  // namespace

int runFirmwareUpgrade(wire::FirmwareKind kind, const UpgradeTarget& target, unsigned life) {
    // Runs on a detached thread: nothing may escape it.
    int code = kUpgradeSendFailed;
    try {
        ImageFile image = openImage(target.path, kind);
        code = image.code == kUpgradeDone ? transfer(kind, target, image, life) : image.code;
    } catch (const std::exception&) {
        return kUpgradeSendFailed;
    }
    // A release cuts whatever step was under way; the step's own failure
    // (a refused connect, a short read) is not what happened.
    if (code != kUpgradeDone && !stillAlive(life)) return kUpgradeSendFailed;
    return code;
}

}  // namespace vistrek::netclient
