#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "discovery_calls.h"
#include "udp_exchange.h"
#include "vistrek/wire/login_proof.h"

namespace vistrek::discovery {
namespace {

using namespace std::chrono;

// How long a search's sockets stay open after the call (see
// UdpExchange::lingerAfterwards).
constexpr milliseconds kLingerAfterSearch{3000};
// Sockets receiving a search's answers on each interface: four times the
// buffer of one, about 25 ms of answers at the first request's pace, for
// the moments when a busy machine does not run the receiving thread.
constexpr int kReceiversPerInterface = 4;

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

std::optional<wire::KnownAnswer> rawKeyCurrent(wire::ByteView d) {
    if (d.size() != kCurrentAnswerSize) return std::nullopt;
    wire::KnownAnswer key;
    std::memcpy(key.mac.data(), d.data() + 16, 6);
    std::memcpy(key.ip.data(), d.data() + 32, 4);
    return key;
}

std::optional<wire::KnownAnswer> rawKeyOlder(wire::ByteView d) {
    if (d.size() != kOlderAnswerSize) return std::nullopt;
    const char* text = reinterpret_cast<const char*>(d.data()) + 48;  // IP text, 16 bytes
    auto ip = wire::parseIpv4(std::string_view(text, strnlen(text, 16)));
    if (!ip) return std::nullopt;
    wire::KnownAnswer key;
    std::memcpy(key.mac.data(), d.data() + 8, 6);
    key.ip = *ip;
    return key;
}

struct KeyHash {
    std::size_t operator()(const wire::KnownAnswer& key) const {
        std::uint64_t value = 0;
        std::memcpy(&value, key.mac.data(), 6);
        std::uint32_t ip = 0;
        std::memcpy(&ip, key.ip.data(), 4);
        return std::hash<std::uint64_t>{}(value ^ (std::uint64_t{ip} << 17) ^
                                          (std::uint64_t{ip} >> 7));
    }
};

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

// When the requests go out and the spread each names, as shares of the
// wait. The first request reaches every device: its answers are spread over
// 45 % of the wait, so a big fleet arrives at a pace a receive buffer of
// stock size keeps up with even on a busy machine. Each repeat is preceded
// by the answers heard so far (KNOWN), so only devices not yet heard answer
// it. The second request gathers whatever the first lost, over 15 % of the
// wait: after a crowded first round these may be thousands, too many for a
// short spread. The last ten, from 67 % to 85 %, are for loss; their spread
// ends before the next leaves, so a device heard is listed before it. The
// last 15 % of the wait is for late answers.
struct Round {
    double at, spread;
};
constexpr int kSends = 12;
constexpr Round roundOf(int i) {
    if (i == 0) return {0.0, 0.45};
    if (i == 1) return {0.50, 0.15};
    return {0.67 + 0.02 * (i - 2), 0.015};
}
static_assert(roundOf(kSends - 1).at > 0.849 && roundOf(kSends - 1).at < 0.851);

std::uint16_t spreadMs(milliseconds wait, double share) {
    const auto ms = static_cast<long long>(static_cast<double>(wait.count()) * share);
    return static_cast<std::uint16_t>(std::clamp<long long>(ms, 0, 65535));
}

// Sends the request twelve times over the first part of the wait and
// receives until the wait is over, reporting each (MAC, IP) once. Returns
// false when not one request could be sent: nothing can answer then.
//
// Loss can strike the request and the answer alike; at 30 % each way a
// request/answer pair fails with 1 - 0.7 * 0.7 = 0.51, and a device is
// missed only when every pair fails: with twelve sends 0.51^12, about three
// searches in ten thousand (bench/libs prints the measured figure). A KNOWN
// that a device missed costs only a repeated answer, which puts the device
// on the next list again. No answer outgrows its request, and KNOWN draws
// none.
bool runSearch(UdpExchange& exchange, Dialect dialect, milliseconds wait,
               SteadyClock::time_point start, const FoundHandler& report) {
    const bool current = dialect == Dialect::Current;
    // The older dialect's search id rides in the request's padding; 0 would
    // mean "none".
    std::uint32_t transaction = wire::randomU32();
    if (!current && transaction == 0) transaction = 1;
    const std::uint16_t port = current ? wire::kDiscoveryPort : wire::kOldDiscoveryPort;

    // Most repeats of an answer are recognised by the MAC and address bytes
    // where they lie, without decoding, so the receiving thread keeps up
    // with a burst on a busy machine. Only a device's first valid answer is
    // decoded in full. Each entry counts how often the device was listed;
    // one heard again after its listing is listed once more (its KNOWN was
    // lost), up to a bound, since a device that predates KNOWN answers
    // every repeat whatever the list says.
    constexpr int kMaxListings = 3;
    std::unordered_map<wire::KnownAnswer, int, KeyHash> seen;
    std::vector<wire::KnownAnswer> unlisted;
    auto toList = [&](const wire::KnownAnswer& key, int& listings) {
        if (listings >= kMaxListings) return;
        ++listings;
        unlisted.push_back(key);
    };
    const DatagramHandler handler = [&](wire::ByteView datagram, const wire::Ipv4&) {
        auto key = current ? rawKeyCurrent(datagram) : rawKeyOlder(datagram);
        if (!key) return false;
        if (auto known = seen.find(*key); known != seen.end()) {
            // A late answer to an earlier search says nothing of this one.
            if (!current || wire::getU32(datagram.data() + 8) == transaction)
                toList(known->first, known->second);
            return false;
        }
        auto parsed = current ? parseCurrent(datagram, transaction) : parseOlder(datagram);
        if (!parsed) return false;
        auto added = seen.emplace(*key, 0).first;
        toList(added->first, added->second);
        report(*parsed);
        return false;  // a search always runs its full wait
    };

    auto sendKnown = [&] {
        for (std::size_t at = 0; at < unlisted.size(); at += wire::kMaxKnownPerDatagram) {
            const std::span<const wire::KnownAnswer> part(
                unlisted.data() + at, std::min(wire::kMaxKnownPerDatagram, unlisted.size() - at));
            // Once per interface: the limited broadcast reaches every device
            // the directed one would, and the lists are the bulk of a round.
            exchange.send(current ? wire::encodeKnown(transaction, part)
                                  : wire::encodeOldKnown(transaction, part),
                          port, /*firstOnly=*/true);
        }
        unlisted.clear();
    };

    bool anySent = false;
    for (int i = 0; i < kSends; ++i) {
        const Round round = roundOf(i);
        const std::uint16_t spread = spreadMs(wait, round.spread);
        sendKnown();
        const wire::Bytes request = current ? wire::encodeSearch(transaction, spread)
                                            : wire::encodeOldSearch({transaction, spread});
        anySent |= exchange.send(request, port) > 0;
        const auto until = i + 1 < kSends
                               ? start + duration_cast<milliseconds>(wait * roundOf(i + 1).at)
                               : start + wait;
        exchange.receiveUntil(until, handler);
    }
    return anySent;
}

}  // namespace

bool search(Dialect dialect, int waitMs, const FoundHandler& onFound) {
    const auto start = steady_clock::now();
    UdpExchange exchange;
    exchange.openBroadcastSockets(kReceiversPerInterface);
    if (exchange.empty()) return false;
    const milliseconds wait(std::max(waitMs, 0));
    exchange.lingerAfterwards(kLingerAfterSearch);

    // A receiving thread of its own drains the sockets into the queue while
    // the calling thread runs the callbacks; the call returns once the wait
    // is over and every answer received within it has been reported.
    FoundQueue queue;
    bool sent = false;
    std::thread receiver;
    try {
        receiver = std::thread([&] {
            try {
                sent = runSearch(exchange, dialect, wait, start,
                                 [&](const FoundDevice& found) { queue.push(found); });
            } catch (const std::exception&) {
                // Out of memory: report what came so far.
                sent = true;
            }
            queue.close();
        });
    } catch (const std::system_error&) {
        // No thread to be had: receive and report on this one.
        return runSearch(exchange, dialect, wait, start, onFound);
    }
    try {
        queue.deliverAll(onFound);
    } catch (...) {
        receiver.join();
        throw;
    }
    receiver.join();
    return sent;
}

}  // namespace vistrek::discovery
