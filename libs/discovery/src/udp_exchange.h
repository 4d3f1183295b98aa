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
    // limited and the directed broadcast address; with more receivers, that
    // many sockets share its port to receive (see Impl::open).
    void openBroadcastSockets(int receiversPerInterface = 1);
    // One unbound socket sending to a single address.
    void openUnicastSocket(const wire::Ipv4& destination);

    bool empty() const;
    // Sends the datagram from every socket to each of its destinations;
    // returns how many of those sends the kernel took. A full send buffer
    // is waited out briefly; any other refusal (no neighbour entry to be
    // had, a filter, a link gone) counts as not sent.
    // With `firstOnly`, only each socket's first destination (the limited
    // broadcast): for datagrams every device needs once, not once per path.
    int send(wire::ByteView datagram, std::uint16_t port, bool firstOnly = false);
    // Receives until the deadline or until the handler returns true; returns
    // true in the latter case (the rest of a batch already read is dropped).
    bool receiveUntil(SteadyClock::time_point deadline, const DatagramHandler& handler);
    // Keeps the sockets open, unread, for `grace` after this exchange ends:
    // late answers then meet an open port and are dropped quietly, instead
    // of making the PC answer each with an ICMP port-unreachable error, and
    // each of those needs a neighbour entry, which thousands of devices can
    // exhaust.
    void lingerAfterwards(std::chrono::milliseconds grace);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vistrek::discovery
