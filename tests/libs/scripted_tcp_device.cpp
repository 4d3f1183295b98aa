/*
 * Plays a device on a loopback TCP port for the client-library tests. The constructor binds a free
 * port and starts an accept thread, and each accepted connection gets its own thread running
 * serve, which reads a header and payload, records the command, applies the configured fault and
 * answers through handle and handleUpgrade. Login and nonce state are serve's locals, one set per
 * connection. Versions, settings, clock, the upgrade buffer and the counters belong to the device,
 * are shared by all connections and are guarded by mutex_. The destructor stops accepting, wakes
 * and joins every connection thread, and only then closes descriptors.
 */
#include "scripted_tcp_device.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "vistrek/wire/login_proof.h"

namespace vistrek::testing {
namespace {

// Loops until exactly size bytes arrive; returns false when the peer closes (recv gives 0) or recv
// fails, which is how a shut-down socket ends serve.
bool readAll(int fd, std::uint8_t* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, into, size, 0);
        if (got <= 0) return false;
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* from, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE,
        // which would end the whole test process.
        const ssize_t sent = ::send(fd, from, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        from += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Discards input until the peer closes or the socket is shut down, so the client meets a
// connection that takes bytes and never answers.
void drainUntilClosed(int fd) {
    std::uint8_t sink[4096];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {}
}

}  // namespace

ScriptedTcpDevice::ScriptedTcpDevice(ScriptedDeviceConfig config) : config_(std::move(config)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
    // reads it back into port_.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// Shutting the listening socket makes accept fail so acceptLoop returns, and joining it first
// stops connections being added while the lists are walked; shutting each connection wakes its
// blocked recv, and descriptors close only after every thread has joined.
ScriptedTcpDevice::~ScriptedTcpDevice() {
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptor_.join();
    ::close(listenFd_);
    {
        std::lock_guard lock(mutex_);
        for (int fd : connectionFds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& connection : connections_) connection.join();
    for (int fd : connectionFds_) ::close(fd);
}

void ScriptedTcpDevice::acceptLoop() {
    while (!stopping_) {
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) return;
        std::lock_guard lock(mutex_);
        connectionFds_.push_back(fd);
        // When serve returns the thread shuts its socket down so the client sees end of stream;
        // the descriptor stays open until the destructor closes it.
        connections_.emplace_back([this, fd] {
            serve(fd);
            ::shutdown(fd, SHUT_RDWR);
        });
    }
}

bool ScriptedTcpDevice::answer(int fd, const wire::ClientHeader& request, wire::Status status,
                               wire::ByteView payload) {
    wire::ClientHeader header;
    header.command = request.command;
    header.status = status;
    // The reply echoes the request's command and sequence; under WrongSequence a request numbered
    // 7 gets an answer numbered 8.
    header.sequence = request.sequence + (config_.fault == TcpFault::WrongSequence ? 1 : 0);
    const wire::Bytes message = wire::encodeClientMessage(header, payload);
    return writeAll(fd, message.data(), message.size());
}

void ScriptedTcpDevice::serve(int fd) {
    // These two faults act before any request is read: one reads silently forever, the other
    // returns at once and the thread shuts the socket.
    switch (config_.fault) {
        case TcpFault::SilentAfterAccept: return drainUntilClosed(fd);
        case TcpFault::CloseAfterAccept: return;
        default: break;
    }
    // Per-connection state: a login on one connection authorises only that connection.
    bool loggedIn = false, haveNonce = false, stalled = false;
    wire::Nonce nonce{};
    int dataCount = 0;
    for (;;) {
        std::uint8_t head[wire::kClientHeaderSize];
        if (!readAll(fd, head, sizeof head)) return;
        auto request = wire::decodeClientHeader(head);
        if (!request) return;  // the protocol ends the connection
        wire::Bytes payload(static_cast<std::size_t>(request->payloadLength));
        if (!payload.empty() && !readAll(fd, payload.data(), payload.size())) return;
        {
            // Every fully read request is recorded before any fault or stall applies, so tests can
            // count commands that got no answer.
            std::lock_guard lock(mutex_);
            seen_.push_back(request->command);
        }
        if (stalled) continue;
        if (config_.fault == TcpFault::GarbageAnswer) {
            const std::uint8_t garbage[wire::kClientHeaderSize] = {0xde, 0xad, 0xbe, 0xef};
            writeAll(fd, garbage, sizeof garbage);
            continue;
        }
        // dataCount grows only on UPGRADE_DATA and is never reset, so these faults fire on the
        // second chunk: CloseDuringData returns unanswered, RefuseData answers Invalid without
        // storing it.
        if (request->command == wire::Command::UpgradeData && ++dataCount == 2) {
            if (config_.fault == TcpFault::CloseDuringData) return;
            if (config_.fault == TcpFault::RefuseData) {
                if (!answer(fd, *request, wire::Status::Invalid)) return;
                continue;
            }
        }
        wire::Bytes reply;
        const wire::Status status = handle(*request, payload, reply, loggedIn, nonce, haveNonce);
        if (!answer(fd, *request, status, reply)) return;
        if (request->command == wire::Command::Login && status != wire::Status::Done) return;
        // Set only after UPGRADE_BEGIN itself was answered; once true, the continue above leaves
        // every later request unanswered.
        stalled = request->command == wire::Command::UpgradeBegin &&
                  config_.fault == TcpFault::StallAfterBegin;
    }
}

wire::Status ScriptedTcpDevice::handle(const wire::ClientHeader& request,
                                       const wire::Bytes& payload, wire::Bytes& reply,
                                       bool& loggedIn, wire::Nonce& nonce, bool& haveNonce) {
    using wire::Command;
    using wire::Status;
    // Challenge, Login and GetChannelCount need no login and touch no shared device state, so they
    // run without mutex_.
    if (request.command == Command::Challenge) {
        // Each CHALLENGE replaces the connection's nonce with a fresh one, sent back as the reply.
        nonce = wire::randomNonce();
        haveNonce = true;
        reply.assign(nonce.begin(), nonce.end());
        return Status::Done;
    }
    if (request.command == Command::Login) {
        auto login = wire::decodeLoginRequest(payload);
        const bool good =
            login && haveNonce && login->user == config_.user &&
            wire::loginProofsEqual(login->proof,
                                   wire::computeLoginProof(nonce, config_.user, config_.password));
        haveNonce = false;  // one LOGIN per nonce
        loggedIn = good;
        return good ? Status::Done : Status::NotLoggedIn;
    }
    if (request.command == Command::GetChannelCount) {
        reply = wire::encodeU32(4);
        return Status::Done;
    }
    if (!loggedIn) return Status::NotLoggedIn;

    // The rest reads or writes state shared by all connections, so mutex_ is held to the end,
    // handleUpgrade included.
    std::lock_guard lock(mutex_);
    switch (request.command) {
        case Command::GetVersion: reply = wire::encodeVersionInfo(version_); return Status::Done;
        case Command::GetWebVersion:
            if (!config_.hasWebVersion) return Status::NotSupported;
            reply = wire::encodeWebVersionInfo(webVersion_);
            return Status::Done;
        case Command::SyncTime: {
            auto clock = wire::decodeClock(payload);
            if (!clock || !wire::clockIsPossible(*clock)) return Status::Invalid;
            clock_ = *clock;
            return Status::Done;
        }
        case Command::RestoreDefault: ++restores_; return Status::Done;
        case Command::GetConnectIpEx:
            if (!config_.knowsExtendedList) return Status::UnknownCommand;
            reply = config_.extendedListPayload.empty()
                        ? wire::encodeClientTextList({{"192.168.1.2"}, {}})
                        : config_.extendedListPayload;
            return Status::Done;
        case Command::GetConnectIp:
            reply = config_.addressListPayload.empty()
                        ? wire::encodeClientAddressList({{{192, 168, 1, 2}}})
                        : config_.addressListPayload;
            return Status::Done;
        case Command::GetRemoteSettings:
            reply = wire::encodeRemoteSettings(settings_);
            return Status::Done;
        case Command::SetRemoteSettings: {
            auto values = wire::decodeRemoteSettings(payload);
            if (!values || !wire::remoteSettingsInRange(*values)) return Status::Invalid;
            settings_ = *values;
            return Status::Done;
        }
        case Command::UpgradeBegin:
        case Command::UpgradeData:
        case Command::UpgradeEnd: return handleUpgrade(request.command, payload);
        default: return Status::UnknownCommand;
    }
}

// Runs with mutex_ held by handle; header and buffer belong to the device, not the connection.
wire::Status ScriptedTcpDevice::handleUpgrade(wire::Command command, const wire::Bytes& payload) {
    using wire::Status;
    if (command == wire::Command::UpgradeBegin) {
        // BEGIN always drops held data, even when the header fails to decode or the fault refuses
        // it.
        upgradeHeader_ = wire::decodeFirmwareHeader(payload);
        upgradeData_.clear();
        if (!upgradeHeader_ || config_.fault == TcpFault::RefuseBegin)
            return Status::FirmwareRejected;
        return Status::Done;
    }
    // DATA or END with no decoded header held is Invalid.
    if (!upgradeHeader_) return Status::Invalid;
    if (command == wire::Command::UpgradeData) {
        auto chunk = wire::decodeUpgradeChunk(payload);
        // Chunks must arrive in order without gaps: after chunks of 4096 and 4096 bytes the next
        // must have offset 8192.
        if (!chunk || chunk->offset != upgradeData_.size()) return Status::Invalid;
        upgradeData_.insert(upgradeData_.end(), chunk->data.begin(), chunk->data.end());
        return Status::Done;
    }
    // END checks the collected bytes against the header; RefuseEnd rejects even a matching image,
    // and a rejected END keeps header and data.
    const bool good = wire::firmwarePayloadMatches(*upgradeHeader_, upgradeData_);
    if (!good || config_.fault == TcpFault::RefuseEnd) return Status::FirmwareRejected;
    if (upgradeHeader_->kind == wire::FirmwareKind::Itm) {
        version_.programVersion = upgradeHeader_->version;
        version_.programCompileTime = upgradeHeader_->compileTime;
    } else {
        webVersion_.webVersion = upgradeHeader_->version;
        webVersion_.webCompileTime = upgradeHeader_->compileTime;
    }
    ++upgradesCompleted_;
    // Clearing the header makes a stray DATA or END Invalid until the next BEGIN.
    upgradeHeader_.reset();
    return Status::Done;
}

// Each getter returns a copy taken under mutex_, so tests can read while connection threads write.
#define LOCKED_GETTER(type, name, member) \
    type ScriptedTcpDevice::name() {      \
        std::lock_guard lock(mutex_);     \
        return member;                    \
    }
LOCKED_GETTER(wire::VersionInfo, version, version_)
LOCKED_GETTER(wire::WebVersionInfo, webVersion, webVersion_)
LOCKED_GETTER(wire::Clock, lastClock, clock_)
LOCKED_GETTER(wire::RemoteSettingsValues, settings, settings_)
LOCKED_GETTER(int, restoreCount, restores_)
LOCKED_GETTER(int, upgradesCompleted, upgradesCompleted_)
LOCKED_GETTER(std::vector<wire::Command>, commandsSeen, seen_)
#undef LOCKED_GETTER

}  // namespace vistrek::testing
