#include "udp_exchange.h"

#include <sys/socket.h>

#include <array>
#include <asio.hpp>

#include "local_interfaces.h"

namespace vistrek::discovery {
namespace {

// Thousands of devices answer a search within milliseconds of each other.
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxDatagram = 2048;

asio::ip::address_v4 toAsio(const wire::Ipv4& address) {
    return asio::ip::address_v4(asio::ip::address_v4::bytes_type{address});
}

wire::Ipv4 fromAsio(const asio::ip::address& address) {
    if (!address.is_v4()) return {};
    return address.to_v4().to_bytes();
}

void enlargeReceiveBuffer(asio::ip::udp::socket& socket) {
    const int size = kReceiveBufferBytes;
    // The forcing variant passes the system cap when we may; else take what
    // the cap allows.
    if (setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

}  // namespace

struct Endpoint {
    explicit Endpoint(asio::io_context& io) : socket(io) {}
    asio::ip::udp::socket socket;
    std::vector<asio::ip::address_v4> destinations;
    asio::ip::udp::endpoint sender;
    std::array<std::uint8_t, kMaxDatagram> buffer{};
    bool armed = false;
};

struct UdpExchange::Impl {
    asio::io_context io;
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    const DatagramHandler* handler = nullptr;
    SteadyClock::time_point deadline;
    bool answered = false;

    bool open(const asio::ip::address_v4& bindAddress, std::vector<asio::ip::address_v4> to) {
        auto endpoint = std::make_unique<Endpoint>(io);
        asio::error_code error;
        endpoint->socket.open(asio::ip::udp::v4(), error);
        if (error) return false;
        endpoint->socket.set_option(asio::socket_base::broadcast(true), error);
        enlargeReceiveBuffer(endpoint->socket);
        endpoint->socket.bind(asio::ip::udp::endpoint(bindAddress, 0), error);
        if (error) return false;
        endpoint->socket.non_blocking(true, error);
        endpoint->destinations = std::move(to);
        endpoints.push_back(std::move(endpoint));
        return true;
    }

    // Hands one datagram over; true when the handler wants the receive to end.
    bool deliver(Endpoint& endpoint, std::size_t size) {
        if ((*handler)(wire::ByteView(endpoint.buffer.data(), size),
                       fromAsio(endpoint.sender.address()))) {
            answered = true;
            io.stop();
            return true;
        }
        return false;
    }

    void arm(Endpoint& endpoint) {
        endpoint.armed = true;
        endpoint.socket.async_receive_from(
            asio::buffer(endpoint.buffer), endpoint.sender,
            [this, &endpoint](const asio::error_code& error, std::size_t size) {
                endpoint.armed = false;
                if (error == asio::error::operation_aborted) return;
                if (!error && deliver(endpoint, size)) return;
                drain(endpoint);
            });
    }

    // Takes whatever else is queued without a trip through the reactor, which
    // keeps up with a burst of answers; stops at the deadline.
    void drain(Endpoint& endpoint) {
        for (;;) {
            if (SteadyClock::now() >= deadline) {
                io.stop();
                break;
            }
            asio::error_code error;
            const std::size_t size =
                endpoint.socket.receive_from(asio::buffer(endpoint.buffer), endpoint.sender, 0, error);
            if (error == asio::error::would_block) break;
            if (!error && deliver(endpoint, size)) return;
        }
        arm(endpoint);
    }
};

UdpExchange::UdpExchange() : impl_(std::make_unique<Impl>()) {}
UdpExchange::~UdpExchange() = default;

void UdpExchange::openBroadcastSockets() {
    const auto limited = asio::ip::address_v4::broadcast();
    for (const LocalInterface& interface : upIpv4Interfaces()) {
        std::vector<asio::ip::address_v4> to{limited};
        const auto directed = toAsio(interface.directedBroadcast);
        if (directed != limited) to.push_back(directed);
        impl_->open(toAsio(interface.address), std::move(to));
    }
}

void UdpExchange::openUnicastSocket(const wire::Ipv4& destination) {
    impl_->open(asio::ip::address_v4::any(), {toAsio(destination)});
}

bool UdpExchange::empty() const { return impl_->endpoints.empty(); }

void UdpExchange::send(wire::ByteView datagram, std::uint16_t port) {
    for (auto& endpoint : impl_->endpoints) {
        for (const auto& destination : endpoint->destinations) {
            asio::error_code error;  // one unreachable destination must not stop the rest
            endpoint->socket.send_to(asio::buffer(datagram.data(), datagram.size()),
                                     asio::ip::udp::endpoint(destination, port), 0, error);
        }
    }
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

}  // namespace vistrek::discovery
