// UDP discovery and management on one port (47800 current dialect, 47801
// older). One socket for the whole fleet: IP_PKTINFO tells which address a
// datagram was sent to, and answers leave from the device's own address.
#pragma once

#include <netinet/in.h>

#include <deque>
#include <optional>
#include <queue>
#include <unordered_map>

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
    // Where a device stands in the search it last heard: listed in a KNOWN
    // of it (silent from then on), or with an answer to it still waiting.
    struct SearchState {
        uint32_t transaction = 0;
        bool known = false;
        bool pending = false;
    };
    // An answer held back by the request's spread or the delay fault.
    struct Scheduled {
        Clock::time_point due;
        uint64_t order;  // keeps answers due at the same moment in order
        Outgoing outgoing;
        Device* pendingOf;  // whose pending answer this is, if any
        uint32_t transaction;
    };
    struct DueLater {
        bool operator()(const Scheduled& a, const Scheduled& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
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
    void onModify(const wire::DiscoveryDatagram& request, uint32_t destination,
                  const sockaddr_in& sender);
    void onRestart(const wire::DiscoveryDatagram& request, uint32_t destination,
                   const sockaddr_in& sender);
    void onDetect(Device& device, const wire::DiscoveryDatagram& request, uint32_t destination,
                  const sockaddr_in& sender);
    // One SEARCH of either dialect, as every device it reaches sees it.
    struct SearchCall {
        bool current;
        // Ties the request to KNOWN datagrams: the transaction, or the older
        // dialect's search id (none when it is 0).
        std::optional<uint32_t> transaction;
        uint16_t spreadMs;
        sockaddr_in sender;
        std::string from;  // the sender, as the log writes it
        size_t requestSize;
    };
    void answerSearch(Device& device, const SearchCall& call);
    // Runs `each` for every device, a slice per turn of the loop, so that
    // answers falling due meanwhile leave on time; no datagram is read until
    // all are done, so requests are still handled one at a time, in order.
    void fanOut(std::vector<Device*> devices, std::function<void(Device&)> each);
    void onKnown(uint32_t transaction, const std::vector<wire::KnownAnswer>& known,
                 uint32_t destination, const sockaddr_in& sender);
    SearchState& searchState(Device& device, uint32_t transaction);

    // Applies the device's delay and garbage faults, then queues the answer
    // (from the device's address unless `from` says otherwise) to leave
    // `after` from now. An answer longer than the `requestSize` bytes that
    // drew it is dropped: a device must never amplify. True when an answer
    // is on its way.
    bool answer(Device& device, const sockaddr_in& to, size_t requestSize, wire::Bytes bytes,
                std::string_view message, std::string_view detail = {}, uint32_t from = 0,
                std::chrono::microseconds after = {}, Device* pendingOf = nullptr,
                uint32_t transaction = 0);
    void schedule(Scheduled scheduled);
    void armDueTimer();
    void sendDue();
    void send(Outgoing outgoing);
    void flush();

    Simulation& sim_;
    uint16_t port_;
    Dialects dialect_;
    std::string where_;
    asio::ip::udp::socket socket_;
    std::deque<Outgoing> queue_;
    bool waitingWritable_ = false;
    bool fanningOut_ = false;
    std::unordered_map<const Device*, SearchState> searchStates_;
    std::priority_queue<Scheduled, std::vector<Scheduled>, DueLater> scheduled_;
    uint64_t scheduledCount_ = 0;
    asio::steady_timer dueTimer_;
    Clock::time_point timerDue_ = Clock::time_point::max();
};

}  // namespace vistrek::sim
