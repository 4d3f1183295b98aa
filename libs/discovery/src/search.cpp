#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "discovery_calls.h"
#include "udp_exchange.h"
#include "vistrek/wire/login_proof.h"

namespace vistrek::discovery {
namespace {

using namespace std::chrono;

// A device is reported once per call per (MAC, IP).
using DeviceKey = std::array<std::uint8_t, 10>;

DeviceKey keyOf(const wire::Mac& mac, const wire::Ipv4& ip) {
    DeviceKey key{};
    std::copy(mac.begin(), mac.end(), key.begin());
    std::copy(ip.begin(), ip.end(), key.begin() + 6);
    return key;
}

// What both dialects report; the older one has no multicast address, DNS or
// multicast port, which stay "0.0.0.0" and 0.
template <typename Description>
FoundDevice foundFrom(const Description& d) {
    FoundDevice found;
    found.deviceType = d.deviceType;
    found.serverName = d.serverName;
    found.ip = wire::formatIpv4(d.ip);
    found.netmask = wire::formatIpv4(d.netmask);
    found.gateway = wire::formatIpv4(d.gateway);
    found.multicastIp = "0.0.0.0";
    found.dns = "0.0.0.0";
    found.mac = d.mac;
    found.webPort = d.webPort;
    found.dataPort = d.dataPort;
    found.channelCount = d.channelCount;
    return found;
}

FoundDevice fromCurrent(const wire::DeviceDescription& d) {
    FoundDevice found = foundFrom(d);
    found.multicastIp = wire::formatIpv4(d.multicastIp);
    found.dns = wire::formatIpv4(d.dns);
    found.multicastPort = d.multicastPort;
    return found;
}

// The request's transaction tells this call's answers from a late answer to
// an earlier search.
std::optional<std::pair<FoundDevice, DeviceKey>> parseCurrent(wire::ByteView datagram,
                                                             std::uint32_t transaction) {
    auto header = wire::decodeDiscoveryDatagram(datagram);
    if (!header || header->type != wire::DiscoveryType::SearchReply ||
        header->transaction != transaction)
        return std::nullopt;
    auto device = wire::decodeDeviceDescription(header->payload);
    if (!device) return std::nullopt;
    return std::pair{fromCurrent(*device), keyOf(device->mac, device->ip)};
}

std::optional<std::pair<FoundDevice, DeviceKey>> parseOlder(wire::ByteView datagram) {
    auto device = wire::decodeOldSearchReply(datagram);
    if (!device) return std::nullopt;
    return std::pair{foundFrom(*device), keyOf(device->mac, device->ip)};
}

}  // namespace

namespace {

// Answers travel from the receiving thread to the calling one through this
// queue, so a slow callback never leaves answers waiting in the kernel,
// whose buffer an ordinary user cannot enlarge beyond the system cap
// (212,992 bytes by default: a few hundred answers).
class FoundQueue {
public:
    void push(FoundDevice found) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(found));
        }
        ready_.notify_one();
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_one();
    }
    // Hands every answer to `onFound` on this thread until the queue is
    // closed and empty.
    void deliverAll(const FoundHandler& onFound) {
        std::deque<FoundDevice> batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return closed_ || !items_.empty(); });
                if (items_.empty()) return;
                batch.swap(items_);
            }
            for (const FoundDevice& found : batch) onFound(found);
            batch.clear();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<FoundDevice> items_;
    bool closed_ = false;
};

// Sends the request over the first part of the wait and receives until the
// wait is over, reporting each (MAC, IP) once.
//
// Loss can strike the request and the answer alike; at 30 % each way a
// request/answer pair fails with 1 - 0.7 * 0.7 = 0.51, and a device is
// missed only when every pair fails: with twelve sends 0.51^12, about three
// searches in ten thousand (bench/libs prints the measured figure). The
// sends go out every twentieth of the wait up to 55 % of it, which leaves
// late answers the rest. No answer outgrows its request, so repeating the
// request costs the LAN no more than the answers to it.
void runSearch(UdpExchange& exchange, Dialect dialect, milliseconds wait,
               SteadyClock::time_point start, const FoundHandler& report) {
    const std::uint32_t transaction = wire::randomU32();
    const wire::Bytes request =
        dialect == Dialect::Current ? wire::encodeSearch(transaction) : wire::encodeOldSearch();
    const std::uint16_t port =
        dialect == Dialect::Current ? wire::kDiscoveryPort : wire::kOldDiscoveryPort;

    std::set<DeviceKey> seen;
    const DatagramHandler handler = [&](wire::ByteView datagram, const wire::Ipv4&) {
        auto parsed = dialect == Dialect::Current ? parseCurrent(datagram, transaction)
                                                  : parseOlder(datagram);
        if (parsed && seen.insert(parsed->second).second) report(parsed->first);
        return false;  // a search always runs its full wait
    };

    constexpr int kSends = 12;
    constexpr int kSlices = 20;
    for (int i = 0; i < kSends; ++i) {
        exchange.send(request, port);
        const auto until = i + 1 < kSends ? start + wait * (i + 1) / kSlices : start + wait;
        exchange.receiveUntil(until, handler);
    }
}

}  // namespace

bool search(Dialect dialect, int waitMs, const FoundHandler& onFound) {
    const auto start = steady_clock::now();
    UdpExchange exchange;
    exchange.openBroadcastSockets();
    if (exchange.empty()) return false;
    const milliseconds wait(std::max(waitMs, 0));

    // A receiving thread of its own drains the sockets into the queue while
    // the calling thread runs the callbacks; the call returns once the wait
    // is over and every answer received within it has been reported.
    FoundQueue queue;
    std::thread receiver;
    try {
        receiver = std::thread([&] {
            try {
                runSearch(exchange, dialect, wait, start,
                          [&](const FoundDevice& found) { queue.push(found); });
            } catch (const std::exception&) {
                // Out of memory: report what came so far.
            }
            queue.close();
        });
    } catch (const std::system_error&) {
        // No thread to be had: receive and report on this one.
        runSearch(exchange, dialect, wait, start, onFound);
        return true;
    }
    try {
        queue.deliverAll(onFound);
    } catch (...) {
        receiver.join();
        throw;
    }
    receiver.join();
    return true;
}

}  // namespace vistrek::discovery
