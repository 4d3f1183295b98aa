#include "udp_exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "local_interfaces.h"

namespace vistrek::discovery {
namespace {

// Thousands of devices answer a search within milliseconds of each other.
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxDatagram = 2048;
// Datagrams taken per system call: a burst is drained in few calls.
constexpr unsigned kBatch = 64;
// How long a send waits for room in a full send buffer.
constexpr int kSendRoomWaitMs = 20;

asio::ip::address_v4 toAsio(const wire::Ipv4& address) {
    return asio::ip::address_v4(asio::ip::address_v4::bytes_type{address});
}

wire::Ipv4 fromSockaddr(const sockaddr_in& address) {
    wire::Ipv4 out{};
    std::memcpy(out.data(), &address.sin_addr.s_addr, 4);  // already first octet first
    return out;
}

void enlargeReceiveBuffer(asio::ip::udp::socket& socket) {
    const int size = kReceiveBufferBytes;
    // The forcing variant passes the system cap when we may; else take what
    // the cap allows.
    if (setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// Sockets of finished calls, kept open until their grace ends. They are
// closed by a later call, or when the library is unloaded; nothing reads
// them, so each holds no more than its (shrunk) receive buffer.
class LingeringSockets {
public:
    ~LingeringSockets() {
        for (const Parked& parked : parked_) ::close(parked.fd);
    }
    void park(int fd, SteadyClock::time_point until) {
        std::lock_guard lock(mutex_);
        parked_.push_back({fd, until});
    }
    void closeExpired() {
        const auto now = SteadyClock::now();
        std::lock_guard lock(mutex_);
        std::erase_if(parked_, [now](const Parked& parked) {
            if (parked.until > now) return false;
            ::close(parked.fd);
            return true;
        });
    }

private:
    struct Parked {
        int fd;
        SteadyClock::time_point until;
    };
    std::mutex mutex_;
    std::vector<Parked> parked_;
};

LingeringSockets& lingering() {
    static LingeringSockets sockets;
    return sockets;
}

// The smallest buffer the kernel grants: what arrives after the call is
// only to be dropped.
void shrinkAndEmpty(int fd) {
    const int size = 1;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    std::uint8_t sink[1];
    while (recv(fd, sink, sizeof sink, MSG_DONTWAIT | MSG_TRUNC) >= 0) {}
}

}  // namespace

struct Endpoint {
    explicit Endpoint(asio::io_context& io) : socket(io) {}
    asio::ip::udp::socket socket;
    std::vector<asio::ip::address_v4> destinations;
    bool armed = false;
};

struct UdpExchange::Impl {
    asio::io_context io;
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    const DatagramHandler* handler = nullptr;
    SteadyClock::time_point deadline;
    bool answered = false;
    std::chrono::milliseconds linger{0};

    // One batch of buffers, shared by the endpoints: a receive handler runs
    // to its end before the next starts.
    std::vector<std::array<std::uint8_t, kMaxDatagram>> buffers =
        std::vector<std::array<std::uint8_t, kMaxDatagram>>(kBatch);
    std::array<sockaddr_in, kBatch> senders{};
    std::array<iovec, kBatch> vectors{};
    std::array<mmsghdr, kBatch> messages{};

    ~Impl() {
        if (linger.count() == 0) return;
        const auto until = SteadyClock::now() + linger;
        for (auto& endpoint : endpoints) {
            const int fd = ::fcntl(endpoint->socket.native_handle(), F_DUPFD_CLOEXEC, 0);
            if (fd < 0) continue;
            shrinkAndEmpty(fd);
            lingering().park(fd, until);
        }
    }

    // The first socket sends; `receivers` - 1 more share its port
    // (SO_REUSEPORT) and only receive: the kernel spreads the answers of
    // different devices over them, so together they buffer that many times
    // what one socket may, which an ordinary user cannot raise.
    bool open(const asio::ip::address_v4& bindAddress, std::vector<asio::ip::address_v4> to,
              int receivers = 1) {
        auto first = openOne(asio::ip::udp::endpoint(bindAddress, 0), receivers > 1);
        if (!first) return false;
        const auto shared = first->socket.local_endpoint();
        first->destinations = std::move(to);
        endpoints.push_back(std::move(first));
        for (int i = 1; i < receivers; ++i) {
            if (auto more = openOne(shared, true)) endpoints.push_back(std::move(more));
        }
        return true;
    }

    std::unique_ptr<Endpoint> openOne(const asio::ip::udp::endpoint& at, bool sharePort) {
        auto endpoint = std::make_unique<Endpoint>(io);
        asio::error_code error;
        endpoint->socket.open(asio::ip::udp::v4(), error);
        if (error) return nullptr;
        endpoint->socket.set_option(asio::socket_base::broadcast(true), error);
        const int on = 1;
        if (sharePort)
            setsockopt(endpoint->socket.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        enlargeReceiveBuffer(endpoint->socket);
        endpoint->socket.bind(at, error);
        if (error) return nullptr;
        endpoint->socket.non_blocking(true, error);
        return endpoint;
    }

    void arm(Endpoint& endpoint) {
        endpoint.armed = true;
        endpoint.socket.async_wait(asio::socket_base::wait_read,
                                   [this, &endpoint](const asio::error_code& error) {
                                       endpoint.armed = false;
                                       if (error == asio::error::operation_aborted) return;
                                       drain(endpoint);
                                   });
    }

    // Takes whatever is queued, a batch per call, without a trip through
    // the reactor between batches; stops at the deadline.
    void drain(Endpoint& endpoint) {
        for (;;) {
            if (SteadyClock::now() >= deadline) {
                io.stop();
                break;
            }
            for (unsigned i = 0; i < kBatch; ++i) {
                vectors[i] = {buffers[i].data(), kMaxDatagram};
                messages[i].msg_hdr = msghdr{};
                messages[i].msg_hdr.msg_name = &senders[i];
                messages[i].msg_hdr.msg_namelen = sizeof senders[i];
                messages[i].msg_hdr.msg_iov = &vectors[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            const int count = recvmmsg(endpoint.socket.native_handle(), messages.data(), kBatch,
                                       MSG_DONTWAIT, nullptr);
            if (count <= 0) break;  // all read (or an error the next wait reports again)
            for (int i = 0; i < count; ++i) {
                if (messages[i].msg_hdr.msg_flags & MSG_TRUNC) continue;  // no answer is that long
                if ((*handler)(wire::ByteView(buffers[i].data(), messages[i].msg_len),
                               fromSockaddr(senders[i]))) {
                    answered = true;
                    io.stop();
                    return;
                }
            }
            if (count < static_cast<int>(kBatch)) break;
        }
        arm(endpoint);
    }
};

UdpExchange::UdpExchange() : impl_(std::make_unique<Impl>()) { lingering().closeExpired(); }
UdpExchange::~UdpExchange() = default;

void UdpExchange::openBroadcastSockets(int receiversPerInterface) {
    const auto limited = asio::ip::address_v4::broadcast();
    for (const LocalInterface& interface : upIpv4Interfaces()) {
        std::vector<asio::ip::address_v4> to{limited};
        const auto directed = toAsio(interface.directedBroadcast);
        if (directed != limited) to.push_back(directed);
        impl_->open(toAsio(interface.address), std::move(to), receiversPerInterface);
    }
}

void UdpExchange::openUnicastSocket(const wire::Ipv4& destination) {
    impl_->open(asio::ip::address_v4::any(), {toAsio(destination)});
}

bool UdpExchange::empty() const { return impl_->endpoints.empty(); }

int UdpExchange::send(wire::ByteView datagram, std::uint16_t port, bool firstOnly) {
    int sent = 0;
    for (auto& endpoint : impl_->endpoints) {
        const std::size_t count = firstOnly
                                      ? std::min<std::size_t>(1, endpoint->destinations.size())
                                      : endpoint->destinations.size();
        for (std::size_t d = 0; d < count; ++d) {
            const auto& destination = endpoint->destinations[d];
            // One refused destination must not stop the rest.
            const asio::ip::udp::endpoint to(destination, port);
            for (int attempt = 0; attempt < 2; ++attempt) {
                asio::error_code error;
                endpoint->socket.send_to(asio::buffer(datagram.data(), datagram.size()), to, 0,
                                         error);
                if (!error) {
                    ++sent;
                    break;
                }
                if (error != asio::error::would_block && error != asio::error::no_buffer_space)
                    break;
                pollfd room{endpoint->socket.native_handle(), POLLOUT, 0};
                ::poll(&room, 1, kSendRoomWaitMs);
            }
        }
    }
    return sent;
}

bool UdpExchange::receiveUntil(SteadyClock::time_point deadline, const DatagramHandler& handler) {
    Impl& impl = *impl_;
    impl.handler = &handler;
    impl.deadline = deadline;
    impl.answered = false;
    for (auto& endpoint : impl.endpoints)
        if (!endpoint->armed) impl.arm(*endpoint);
    impl.io.restart();
    while (!impl.answered && SteadyClock::now() < deadline) {
        impl.io.run_until(deadline);
        if (impl.io.stopped()) impl.io.restart();
    }
    impl.handler = nullptr;
    return impl.answered;
}

void UdpExchange::lingerAfterwards(std::chrono::milliseconds grace) { impl_->linger = grace; }

}  // namespace vistrek::discovery
