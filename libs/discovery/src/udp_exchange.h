// A set of UDP sockets that send one request to several destinations and
// receive answers on all of them until a deadline. Each call of the library
// owns its own exchange, so calls from different threads never share state.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "vistrek/wire/bytes.h"

namespace vistrek::discovery {

using SteadyClock = std::chrono::steady_clock;

// Returns true to end the current receive early (the awaited answer came).
using DatagramHandler = std::function<bool(wire::ByteView datagram, const wire::Ipv4& sender)>;

class UdpExchange {
public:
    UdpExchange();
    ~UdpExchange();
    UdpExchange(const UdpExchange&) = delete;
    UdpExchange& operator=(const UdpExchange&) = delete;

    // One socket per up interface, bound to its address, sending to the
    // limited and the directed broadcast address.
    void openBroadcastSockets();
    // One unbound socket sending to a single address.
    void openUnicastSocket(const wire::Ipv4& destination);

    bool empty() const;
    // Sends the datagram from every socket to each of its destinations.
    void send(wire::ByteView datagram, std::uint16_t port);
    // Receives until the deadline or until the handler returns true; returns
    // true in the latter case.
    bool receiveUntil(SteadyClock::time_point deadline, const DatagramHandler& handler);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vistrek::discovery
