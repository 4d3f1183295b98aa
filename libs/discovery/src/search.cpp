#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "discovery_calls.h"
#include "udp_exchange.h"
#include "vistrek/wire/login_proof.h"

namespace vistrek::discovery {
namespace {

using namespace std::chrono;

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
std::optional<FoundDevice> parseCurrent(wire::ByteView datagram, std::uint32_t transaction) {
    auto header = wire::decodeDiscoveryDatagram(datagram);
    if (!header || header->type != wire::DiscoveryType::SearchReply ||
        header->transaction != transaction)
        return std::nullopt;
    auto device = wire::decodeDeviceDescription(header->payload);
    if (!device) return std::nullopt;
    return fromCurrent(*device);
}

std::optional<FoundDevice> parseOlder(wire::ByteView datagram) {
    auto device = wire::decodeOldSearchReply(datagram);
    if (!device) return std::nullopt;
    return foundFrom(*device);
}

// The bytes that name the device in an answer of the right size, read in
// place: MAC and IP address. Equal for two valid answers exactly when
// their (MAC, IP) are; an invalid answer is dropped later, when decoded.
constexpr std::size_t kCurrentAnswerSize = 100;
constexpr std::size_t kOlderAnswerSize = 104;

std::optional<std::string> rawKeyCurrent(wire::ByteView d) {
    if (d.size() != kCurrentAnswerSize) return std::nullopt;
    std::string key(reinterpret_cast<const char*>(d.data()) + 16, 6);  // MAC
    key.append(reinterpret_cast<const char*>(d.data()) + 32, 4);      // IP
    return key;
}

std::optional<std::string> rawKeyOlder(wire::ByteView d) {
    if (d.size() != kOlderAnswerSize) return std::nullopt;
    std::string key(reinterpret_cast<const char*>(d.data()) + 8, 6);  // MAC
    const char* ip = reinterpret_cast<const char*>(d.data()) + 48;   // IP text, 16 bytes
    key.append(ip, strnlen(ip, 16));
    return key;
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

    // Most answers repeat one already reported (every device answers each
    // of the twelve requests): they are recognised by the MAC and address
    // bytes where they lie, without decoding, so the receiving thread keeps
    // up with a burst on a busy machine. Only a device's first valid answer
    // is decoded in full.
    std::unordered_set<std::string> seen;
    const DatagramHandler handler = [&](wire::ByteView datagram, const wire::Ipv4&) {
        auto key = dialect == Dialect::Current ? rawKeyCurrent(datagram) : rawKeyOlder(datagram);
        if (!key || seen.count(*key) != 0) return false;
        auto parsed = dialect == Dialect::Current ? parseCurrent(datagram, transaction)
                                                  : parseOlder(datagram);
        if (!parsed) return false;
        seen.insert(std::move(*key));
        report(*parsed);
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
