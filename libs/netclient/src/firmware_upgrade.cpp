#include "firmware_upgrade.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include "client_session.h"
#include "failure_code.h"
#include "library_state.h"
#include "timeouts.h"
#include "vistrek/wire/client_payloads.h"

namespace vistrek::netclient {
namespace {

using Steady = std::chrono::steady_clock;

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
    ImageFile() = default;
    ImageFile(ImageFile&& other) noexcept
        : code(other.code),
          fd(std::exchange(other.fd, -1)),
          head(other.head),
          header(std::move(other.header)) {}
    ImageFile& operator=(ImageFile&&) = delete;
    ~ImageFile() {
        if (fd >= 0) ::close(fd);
    }

    // Exactly `size` bytes, or false.
    bool read(std::uint8_t* into, std::size_t size) {
        while (size > 0) {
            const ssize_t got = ::read(fd, into, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            into += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    int code = kUpgradeDone;
    int fd = -1;
    std::array<std::uint8_t, wire::kFirmwareHeaderSize> head{};
    wire::FirmwareHeader header;
};

ImageFile openImage(const std::string& path, wire::FirmwareKind kind) {
    ImageFile image;
    image.code = kUpgradeOpenFailed;
    // Without blocking, and only a regular file: opening a FIFO or a device
    // could wait for ever, where not even the release could end it.
    image.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (image.fd < 0 || ::fstat(image.fd, &info) != 0 || !S_ISREG(info.st_mode)) return image;
    image.code = kUpgradeReadFailed;
    if (!image.read(image.head.data(), image.head.size())) return image;
    auto header = wire::decodeFirmwareHeader(image.head);
    // A file longer or shorter than its header says is not this image.
    if (!header || header->kind != kind ||
        static_cast<std::uint64_t>(info.st_size) !=
            wire::kFirmwareHeaderSize + std::uint64_t(header->payloadLength))
        return image;
    image.header = std::move(*header);
    image.code = kUpgradeDone;
    return image;
}

// How many payloads are on the wire at once, whatever number of upgrades
// runs: a 100 Mbit/s link shared by a hundred transfers gives each too little
// to keep its device fed, while a few at a time fill it and each finishes
// quickly. Upgrades wait for a turn before they connect, so no device sits
// logged in and idle meanwhile, and give it back before the device writes
// its flash, which needs no link.
constexpr int kTransfersOnWire = 4;

class WireTurns {
public:
    // False once `life` is over: the upgrade ends without its turn.
    bool take(unsigned life) {
        std::unique_lock lock(mutex_);
        // The release wakes nobody here; a short look suffices for it.
        while (
            !changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return free_ > 0; })) {
            if (!stillAlive(life)) return false;
        }
        if (!stillAlive(life)) return false;
        --free_;
        return true;
    }
    void give() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        changed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int free_ = kTransfersOnWire;
};

WireTurns& wireTurns() {
    static auto* turns = new WireTurns;  // upgrade threads may outlive exit
    return *turns;
}

// A turn on the wire, given back however the transfer ends.
class WireTurn {
public:
    explicit WireTurn(unsigned life) : held_(wireTurns().take(life)) {}
    ~WireTurn() { release(); }
    WireTurn(const WireTurn&) = delete;
    WireTurn& operator=(const WireTurn&) = delete;
    bool held() const { return held_; }
    void release() {
        if (std::exchange(held_, false)) wireTurns().give();
    }

private:
    bool held_;
};

// Sends the payload in order, reading it from the file chunk by chunk, and
// checks it against the header's CRC-32 on the way. A payload that does not
// match (the file is damaged, or changed since it was opened) ends the
// upgrade before UPGRADE_END, so the device never takes it.
int sendPayload(ClientSession& session, ImageFile& image, unsigned life,
                Steady::time_point deadline) {
    const std::size_t length = image.header.payloadLength;
    std::vector<std::uint8_t> buffer(std::min(length, kChunksPerWrite * wire::kMaxUpgradeChunk));
    std::array<std::array<std::uint8_t, 4>, kChunksPerWrite> offsets{};
    std::uint32_t crc = 0;
    std::size_t inFlight = 0;
    for (std::size_t offset = 0; offset < length; offset += buffer.size()) {
        if (!stillAlive(life)) return kUpgradeSendFailed;
        // A device that creeps would hold its turn, and a ROM batch, for hours.
        if (Steady::now() > deadline) return kUpgradeSendFailed;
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
        if (!image.read(buffer.data(), size)) return kUpgradeReadFailed;
        crc = wire::crc32Update(crc, wire::ByteView(buffer.data(), size));
        for (std::size_t i = 0, at = 0; at < size; ++i, at += wire::kMaxUpgradeChunk) {
            wire::putU32(offsets[i].data(), static_cast<std::uint32_t>(offset + at));
            session.queue(
                wire::Command::UpgradeData,
                {wire::ByteView(offsets[i]),
                 wire::ByteView(buffer.data() + at, std::min(wire::kMaxUpgradeChunk, size - at))});
        }
        if (!session.flush()) return kUpgradeSendFailed;
        inFlight += chunks;
    }
    // The last answers are awaited under the same bound; once all are in,
    // the device holds the whole image and the transfer is not thrown away.
    for (; inFlight > 0; --inFlight) {
        if (Steady::now() > deadline) return kUpgradeSendFailed;
        if (int code = codeFor(session.receive(wire::Command::UpgradeData))) return code;
    }
    if (crc != image.header.payloadCrc) return kUpgradeReadFailed;
    return kUpgradeDone;
}

// Log in, BEGIN, every chunk, END: one session, the first failure ends it.
int transfer(wire::FirmwareKind kind, const UpgradeTarget& target, ImageFile& image,
             unsigned life) {
    WireTurn turn(life);
    if (!turn.held()) return kUpgradeSendFailed;
    ClientSession session(life);
    if (int code = codeFor(session.open(target.ip.c_str(), target.port))) return code;
    if (int code = codeFor(session.login(target.user.c_str(), target.password.c_str())))
        return code;
    // The kind in the area lets the device refuse an image meant for the other flow.
    if (int code = codeFor(
            session.call(wire::Command::UpgradeBegin, image.head, static_cast<std::uint8_t>(kind))))
        return code;
    const auto deadline = Steady::now() + transferBound(image.header.payloadLength);
    if (int code = sendPayload(session, image, life, deadline)) return code;
    turn.release();
    // The device answers once it has written its flash.
    if (!session.send(wire::Command::UpgradeEnd, wire::ByteView{})) return kUpgradeSendFailed;
    return codeFor(session.receiveWithin(wire::Command::UpgradeEnd, flashTimeout()));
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
