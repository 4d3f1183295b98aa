/*
 * UDP and TCP probes that a test runs from the PC address to talk to simulated devices over real
 * sockets. UdpProbe binds once, sends datagrams, and collects answers until a predicate is met or
 * a time limit passes, timing each answer from the latest send. collectUpToFence sends a search to
 * a known device and uses its answer as an end marker. TcpProbe connects with a timeout; call then
 * frames a request with a rising sequence number and reads back a header plus exactly the payload
 * length that header announces. login chains a challenge call and a login call.
 */
#include "lan_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "vistrek/wire/discovery_messages.h"
#include "vistrek/wire/login_proof.h"

namespace vistrek::test {

namespace {

// Every UDP probe sends from this address, so the bind fails and the constructor throws on a host
// that does not own it.
constexpr const char* kPcAddress = "192.168.1.2";

// Builds an IPv4 socket address with the port converted to network byte order.
sockaddr_in endpoint(const std::string& ip, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    return address;
}

// Gives true only when poll reports the descriptor ready in time; a timeout and a poll error both
// give false.
bool waitFor(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

UdpProbe::UdpProbe() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    // SO_BROADCAST lets the probe send to broadcast addresses.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    int buffer = 8 << 20;
    // The 8 MiB receive buffer, forced past the normal limit, keeps a burst of answers from many
    // devices from being dropped before collect reads them.
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    // Port 0 lets the system choose the source port.
    sockaddr_in local = endpoint(kPcAddress, 0);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("cannot bind to the PC address; is this inside vt-pc?");
    }
}

UdpProbe::~UdpProbe() { close(fd_); }

void UdpProbe::send(const wire::Bytes& bytes, const std::string& to, uint16_t port) {
    sockaddr_in target = endpoint(to, port);
    // sentAt_ is taken just before sending, so each datagram collected afterwards records its
    // delay from this send.
    sentAt_ = std::chrono::steady_clock::now();
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
}

std::vector<Datagram> UdpProbe::collect(
    const std::function<bool(const std::vector<Datagram>&)>& enough,
    std::chrono::milliseconds limit) {
    std::vector<Datagram> received;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The time left is recomputed before each wait, so limit bounds the whole collection
        // rather than each wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitFor(fd_, POLLIN, left)) break;
        // recvfrom cuts a datagram longer than this 2048-byte buffer to the buffer size.
        uint8_t buffer[2048];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t size =
            recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) break;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        received.push_back({text, ntohs(from.sin_port), wire::Bytes(buffer, buffer + size),
                            std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - sentAt_)});
        // enough sees the list including the newest datagram, so a predicate can stop on one
        // particular last answer.
        if (enough(received)) break;
    }
    return received;
}

std::vector<Datagram> UdpProbe::collect(size_t count, std::chrono::milliseconds limit) {
    // For example, with a count of 3 the call returns once the third datagram arrives, or at the
    // limit with fewer.
    return collect([count](const auto& received) { return received.size() >= count; }, limit);
}

std::vector<Datagram> UdpProbe::collectUpToFence(const std::string& fenceIp) {
    constexpr uint32_t kFence = 0xFE7CE000;
    // The fence search goes out after whatever the test sent before, so its answer arriving marks
    // a point where earlier answers have had their chance to come in.
    send(wire::encodeSearch(kFence), fenceIp, wire::kDiscoveryPort);
    auto isFence = [&](const Datagram& d) {
        auto message = wire::decodeDiscoveryDatagram(d.bytes);
        return d.from == fenceIp && message && message->transaction == kFence;
    };
    auto received = collect([&](const auto& all) { return isFence(all.back()); });
    // An empty list or a last datagram that is not the fence means the limit passed first.
    if (received.empty() || !isFence(received.back()))
        throw std::runtime_error("the fence's answer did not come");
    // The fence's own answer is removed, so the caller gets only the answers it asked for.
    received.pop_back();
    return received;
}

bool TcpProbe::connect(const std::string& ip, uint16_t port, std::chrono::milliseconds timeout) {
    // The connect is non-blocking, so EINPROGRESS only means it is still pending.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in target = endpoint(ip, port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 &&
        errno != EINPROGRESS) {
        return false;
    }
    // Once the socket is writable, SO_ERROR holds the real outcome, for example a refused
    // connection.
    if (!waitFor(fd_, POLLOUT, timeout)) return false;
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0;
}

TcpProbe::~TcpProbe() {
    // Closes only a descriptor that was opened.
    if (fd_ >= 0) close(fd_);
}

bool TcpProbe::sendAll(const wire::Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(fd_, POLLOUT, 3s)) return false;
        // send may take only part of the bytes, so the loop resends the rest, waiting up to 3s for
        // room each time. MSG_NOSIGNAL turns a closed peer into an error return instead of a
        // SIGPIPE.
        ssize_t size = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (size <= 0) return false;
        sent += static_cast<size_t>(size);
    }
    return true;
}

std::optional<wire::Bytes> TcpProbe::readExactly(size_t size, std::chrono::milliseconds timeout) {
    wire::Bytes bytes(size);
    size_t got = 0;
    while (got < size) {
        if (!waitFor(fd_, POLLIN, timeout)) return std::nullopt;
        // recv may return fewer bytes than asked, so the loop keeps reading. The timeout applies
        // to each wait, and a 0 return (peer closed) or an error gives nullopt. A size of 0
        // returns an empty buffer at once.
        ssize_t n = recv(fd_, bytes.data() + got, size - got, 0);
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return bytes;
}

bool TcpProbe::closedByPeer(std::chrono::milliseconds timeout) {
    // A peer that sends data instead of closing counts as not closed, and one byte of that data is
    // consumed.
    if (!waitFor(fd_, POLLIN, timeout)) return false;
    uint8_t byte;
    return recv(fd_, &byte, 1, 0) <= 0;
}

std::optional<TcpProbe::Answer> TcpProbe::call(wire::Command command, const wire::Bytes& payload,
                                               uint8_t areaByte0) {
    wire::ClientHeader header;
    header.command = command;
    // The sequence rises by one on every call, before sending. areaByte0 lets a test set that
    // single header byte.
    header.sequence = ++sequence_;
    header.area[0] = areaByte0;
    if (!sendAll(wire::encodeClientMessage(header, payload))) return std::nullopt;
    auto head = readExactly(wire::kClientHeaderSize);
    if (!head) return std::nullopt;
    auto decoded = wire::decodeClientHeader(*head);
    if (!decoded) return std::nullopt;
    // The reply header's payloadLength decides how many body bytes to read. Any send, read or
    // decode failure gives nullopt.
    auto body = readExactly(static_cast<size_t>(decoded->payloadLength));
    if (!body) return std::nullopt;
    return Answer{*decoded, *body};
}

std::optional<wire::Status> TcpProbe::login(const std::string& user, const std::string& password) {
    auto challenge = call(wire::Command::Challenge);
    if (!challenge) return std::nullopt;
    auto nonce = wire::decodeNonce(challenge->payload);
    if (!nonce) return std::nullopt;
    // The proof combines the challenge nonce with user and password; the request carries the user
    // and the proof, not the password.
    wire::LoginRequest request{user, wire::computeLoginProof(*nonce, user, password)};
    auto answer = call(wire::Command::Login, wire::encodeLoginRequest(request));
    if (!answer) return std::nullopt;
    // The device's status is returned even when it refuses the login; nullopt means the exchange
    // itself broke.
    return answer->header.status;
}

}  // namespace vistrek::test
