// UDP discovery and management on one port (47800 current dialect, 47801
// older). One socket for the whole fleet: IP_PKTINFO tells which address a
// datagram was sent to, and answers leave from the device's own address.
#pragma once

#include <netinet/in.h>

#include <deque>

#include "simulation.h"
#include "vistrek/wire/discovery_messages.h"

namespace vistrek::sim {

class UdpDiscovery {
public:
    UdpDiscovery(Simulation& sim, uint16_t port, Dialects dialect);
    // Throws asio::system_error when the port cannot be bound.
    void start();

private:
    struct Outgoing {
        uint32_t from;
        sockaddr_in to;
        wire::Bytes bytes;
    };

    void waitReadable();
    void drainSocket();
    void dispatch(wire::ByteView datagram, uint32_t destination, const sockaddr_in& sender);
    std::vector<Device*> recipients(uint32_t destination);
    bool reaches(const Device& device, uint32_t destination) const;
    bool speaksHere(const Device& device) const;
    bool admit(Device& device, std::string_view message);

    void onCurrentDialect(const wire::DiscoveryDatagram& request, uint32_t destination,
                          const sockaddr_in& sender);
    void onSearch(Device& device, const wire::DiscoveryDatagram& request, const sockaddr_in& sender);
    void onModify(const wire::DiscoveryDatagram& request, uint32_t destination, const sockaddr_in& sender);
    void onRestart(const wire::DiscoveryDatagram& request, uint32_t destination, const sockaddr_in& sender);
    void onDetect(Device& device, const wire::DiscoveryDatagram& request, uint32_t destination,
                  const sockaddr_in& sender);
    void onOldSearch(Device& device, const sockaddr_in& sender);

    // Applies the device's delay and garbage faults, then queues the answer
    // (from the device's address unless `from` says otherwise). An answer
    // longer than the `requestSize` bytes that drew it is dropped: a device
    // must never amplify.
    void answer(Device& device, const sockaddr_in& to, size_t requestSize, wire::Bytes bytes,
                std::string_view message, std::string_view detail = {}, uint32_t from = 0);
    void send(Outgoing outgoing);
    void flush();

    Simulation& sim_;
    uint16_t port_;
    Dialects dialect_;
    std::string where_;
    asio::ip::udp::socket socket_;
    std::deque<Outgoing> queue_;
    bool waitingWritable_ = false;
};

}  // namespace vistrek::sim
