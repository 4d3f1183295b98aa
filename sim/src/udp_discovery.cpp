/*
 * Plays the UDP discovery protocol of one dialect on one port for the whole fleet. A single socket
 * bound to all addresses reads each datagram together with its destination address, and dispatch
 * decodes it and picks the devices it reaches. Searches fan out over many devices in slices, while
 * known lists, modify, restart and detect go to the devices they name or reach. Every reply passes
 * through answer(), which applies the size rule and the device's faults, then goes to the send
 * queue at once or waits in a heap served by one timer. searchStates_ remembers, per device,
 * whether a search is already answered, pending or listed as known.
 */
#include "udp_discovery.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "address.h"
#include "device_views.h"

namespace vistrek::sim {

namespace {

constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
// Datagrams read per wake-up and answers sent per turn of the loop, so one
// search of a big fleet does not starve everything else.
constexpr int kReadsPerWakeup = 256;
constexpr int kSendsPerTurn = 128;
// A broadcast reaches every device of the fleet: past this much work in one
// wake-up, the loop lets timers (answers due) and other sockets have a turn.
constexpr auto kWorkPerWakeup = std::chrono::milliseconds(5);
// Devices a request reaches per turn of the loop (a few milliseconds).
constexpr size_t kFanOutSlice = 2000;

// Size of a current-dialect request: its decoder checked that the datagram
// is exactly header plus payload.
size_t sizeOf(const wire::DiscoveryDatagram& request) {
    return wire::kDiscoveryHeaderSize + request.payload.size();
}

std::string senderText(const sockaddr_in& sender) {
    return "from=" + addressText(ntohl(sender.sin_addr.s_addr)) + ":" +
           std::to_string(ntohs(sender.sin_port));
}

void setBufferSize(int fd, int option, int forceOption, int bytes) {
    // The forcing variant ignores the system cap; it needs root, which the sandbox has.
    if (setsockopt(fd, SOL_SOCKET, forceOption, &bytes, sizeof bytes) != 0) {
        setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
    }
}

}  // namespace

// The socket is only created here; start() must run before any traffic, and main catches what it
// throws.
UdpDiscovery::UdpDiscovery(Simulation& sim, uint16_t port, Dialects dialect)
    : sim_(sim),
      port_(port),
      dialect_(dialect),
      where_("udp:" + std::to_string(port)),
      socket_(sim.io),
      dueTimer_(sim.io) {}

void UdpDiscovery::start() {
    using asio::ip::udp;
    // open and bind throw on failure; main reports that and exits.
    socket_.open(udp::v4());
    // No SO_REUSEADDR: a second simulator in the same namespace must fail
    // here rather than quietly share the port and split the traffic.
    int fd = socket_.native_handle();
    int on = 1;
    // IP_PKTINFO gives each received datagram's destination address and lets sendmsg choose each
    // reply's source address.
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // 4 << 20 bytes, that is 4 MiB, is asked for in each direction.
    setBufferSize(fd, SO_RCVBUF, SO_RCVBUFFORCE, 4 << 20);
    setBufferSize(fd, SO_SNDBUF, SO_SNDBUFFORCE, 4 << 20);
    socket_.bind(udp::endpoint(udp::v4(), port_));
    socket_.non_blocking(true);
    waitReadable();
}

// At most one read wait is outstanding. Each drain arms it again unless a fan-out has taken over,
// in which case the fan-out's last slice calls waitReadable.
void UdpDiscovery::waitReadable() {
    socket_.async_wait(asio::socket_base::wait_read, [this](const asio::error_code& error) {
        if (error == asio::error::operation_aborted) return;
        drainSocket();
        if (!fanningOut_) waitReadable();  // else once the fan-out is done
    });
}

// Runs each on the devices in slices of kFanOutSlice, one slice per turn of the loop.
void UdpDiscovery::fanOut(std::vector<Device*> devices, std::function<void(Device&)> each) {
    struct Work {
        std::vector<Device*> devices;
        std::function<void(Device&)> each;
        size_t next = 0;
    };
    auto work = std::make_shared<Work>(Work{std::move(devices), std::move(each)});
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, work, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const size_t end = std::min(work->next + kFanOutSlice, work->devices.size());
        {
            // Written before any answer of the slice leaves: those wait for
            // their moment, or for the send queue's next turn.
            EventLog::Batch batch(sim_.log);
            for (; work->next < end; ++work->next) work->each(*work->devices[work->next]);
        }
        if (work->next < work->devices.size()) {
            asio::post(sim_.io, [step = weakStep.lock()] { (*step)(); });
            return;
        }
        // Only a fan-out larger than one slice sets fanningOut_. A smaller one finishes inside the
        // first call, and reading never paused.
        if (fanningOut_) {
            fanningOut_ = false;
            waitReadable();
        }
    };
    // Example: 5000 devices run in three turns of 2000, 2000 and 1000, and reading stays paused
    // until the last turn ends.
    if (work->devices.size() > kFanOutSlice) fanningOut_ = true;
    (*step)();
}

void UdpDiscovery::drainSocket() {
    uint8_t buffer[2048];
    alignas(cmsghdr) uint8_t control[256];
    const auto stopAt = Clock::now() + kWorkPerWakeup;
    // Stops after 256 datagrams or 5 ms, whichever comes first. Datagrams still unread wake the
    // next read wait.
    for (int i = 0; i < kReadsPerWakeup && Clock::now() < stopAt; ++i) {
        sockaddr_in sender{};
        iovec io{buffer, sizeof buffer};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t size = recvmsg(socket_.native_handle(), &message, MSG_DONTWAIT);
        if (size < 0) return;                         // EAGAIN: all read
        if (message.msg_flags & MSG_TRUNC) continue;  // no valid datagram is that long
        // Stays 0 when no IP_PKTINFO message is found; recipients then scans the fleet for devices
        // that reaches() accepts.
        uint32_t destination = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                destination = ntohl(info.ipi_addr.s_addr);
            }
        }
        dispatch(wire::ByteView(buffer, static_cast<size_t>(size)), destination, sender);
        // A large search started a fan-out, so the remaining datagrams wait in the socket until it
        // ends.
        if (fanningOut_) return;
    }
}

bool UdpDiscovery::reaches(const Device& device, uint32_t destination) const {
    const NetworkSettings& net = device.net();
    if (destination == kLimitedBroadcast || destination == net.ip) return true;
    // A directed broadcast only reaches devices of that subnet.
    return net.netmask != 0xFFFFFFFFu && destination == (net.ip | ~net.netmask);
}

// A unicast address is a lookup. A broadcast, or an address no device holds, costs a pass over the
// whole fleet.
std::vector<Device*> UdpDiscovery::recipients(uint32_t destination) {
    if (destination != kLimitedBroadcast) {
        std::vector<Device*> addressed = sim_.fleet.at(destination);
        if (!addressed.empty()) return addressed;
    }
    std::vector<Device*> reached;
    for (auto& device : sim_.fleet.devices()) {
        if (reaches(*device, destination)) reached.push_back(device.get());
    }
    return reached;
}

bool UdpDiscovery::speaksHere(const Device& device) const {
    Dialects spoken = device.config().dialects;
    return spoken == Dialects::Both || spoken == dialect_;
}

// Order matters. A device of the other dialect stays silent and unlogged, one that is off logs
// "off", and only a listening device rolls the loss dice, logging "lost".
bool UdpDiscovery::admit(Device& device, std::string_view message) {
    if (!speaksHere(device)) return false;
    if (!device.isListening(Clock::now())) {
        sim_.log.record(device, where_, message, "off");
        return false;
    }
    if (sim_.loses(device)) {
        sim_.log.record(device, where_, message, "lost");
        return false;
    }
    return true;
}

void UdpDiscovery::dispatch(wire::ByteView datagram, uint32_t destination,
                            const sockaddr_in& sender) {
    // A known list is tried before a search, so a datagram that both decoders would accept is
    // taken as a known list.
    if (dialect_ == Dialects::Old) {
        if (auto known = wire::decodeOldKnown(datagram)) {
            // Without a search id there is no search to tie the list to.
            if (known->searchId != 0) onKnown(known->searchId, known->known, destination, sender);
            return;
        }
        if (auto search = wire::decodeOldSearch(datagram)) {
            std::optional<uint32_t> transaction;
            // In the old dialect a search id of 0 means no transaction, so such a search is
            // answered every time and never skipped as known or pending.
            if (search->searchId != 0) transaction = search->searchId;
            // The old dialect's fixed datagram size is the ceiling that answer() sets on the
            // reply's size.
            SearchCall call{false,  transaction,        search->spreadMs,
                            sender, senderText(sender), wire::kOldDatagramSize};
            fanOut(recipients(destination), [this, call](Device& device) {
                if (admit(device, "OLD_SEARCH")) answerSearch(device, call);
            });
            return;
        }
        // Any other old-dialect datagram is logged as invalid by each reached device that speaks
        // this dialect, is listening and does not lose it.
        for (Device* device : recipients(destination)) {
            if (admit(*device, "?"))
                sim_.log.record(*device, where_, "?", "invalid", senderText(sender));
        }
        return;
    }
    auto request = wire::decodeDiscoveryDatagram(datagram);
    if (!request) {
        for (Device* device : recipients(destination)) {
            if (admit(*device, "?")) {
                sim_.log.record(*device, where_, "?", "invalid",
                                senderText(sender) + " size=" + std::to_string(datagram.size()));
            }
        }
        return;
    }
    onCurrentDialect(*request, destination, sender);
}

void UdpDiscovery::onCurrentDialect(const wire::DiscoveryDatagram& request, uint32_t destination,
                                    const sockaddr_in& sender) {
    switch (request.type) {
        case wire::DiscoveryType::Search: {
            // A payload that does not decode is still answered, with the spread of a default
            // SearchRequest.
            const uint16_t spread =
                wire::decodeSearchRequest(request.payload).value_or(wire::SearchRequest{}).spreadMs;
            // For the current dialect the transaction always comes from the header, so repeats of
            // one search are always tracked. The request size is the header plus the payload.
            SearchCall call{true,   request.transaction, spread,
                            sender, senderText(sender),  sizeOf(request)};
            fanOut(recipients(destination), [this, call](Device& device) {
                if (admit(device, "SEARCH")) answerSearch(device, call);
            });
            return;
        }
        case wire::DiscoveryType::Known:
            if (auto known = wire::decodeKnown(request.payload))
                onKnown(request.transaction, *known, destination, sender);
            return;
        case wire::DiscoveryType::Modify: onModify(request, destination, sender); return;
        case wire::DiscoveryType::Restart: onRestart(request, destination, sender); return;
        case wire::DiscoveryType::Detect:
            // Each reached device decides in onDetect; there, a datagram that is not addressed to
            // that device alone is logged as ignored.
            for (Device* device : recipients(destination)) {
                if (admit(*device, "DETECT")) onDetect(*device, request, destination, sender);
            }
            return;
        default: return;  // answers from other devices are none of ours
    }
}

// Each device keeps one state, for the latest search it saw on this port. A different transaction
// starts a fresh state and drops the old flags.
UdpDiscovery::SearchState& UdpDiscovery::searchState(Device& device, uint32_t transaction) {
    SearchState& state = searchStates_[&device];
    if (state.transaction != transaction) state = SearchState{transaction};
    return state;
}

void UdpDiscovery::answerSearch(Device& device, const SearchCall& call) {
    const std::string_view message = call.current ? "SEARCH" : "OLD_SEARCH";
    if (call.transaction) {
        // The PC holds this answer already, or one is on its way: the
        // repeat costs the LAN nothing.
        SearchState& state = searchState(device, *call.transaction);
        if (state.known || state.pending) {
            sim_.log.record(device, where_, message, state.known ? "known" : "pending", call.from);
            return;
        }
    }
    std::chrono::microseconds after{0};
    std::string detail;
    // The delay is a uniform whole number of microseconds below the spread: a spread of 200 ms
    // gives 0 to 199999 µs, logged in whole milliseconds.
    if (call.spreadMs > 0) {
        after = std::chrono::microseconds(std::uniform_int_distribution<int64_t>(
            0, int64_t{call.spreadMs} * 1000 - 1)(sim_.dice));
        if (sim_.log.enabled()) {
            detail = call.from + " spread=" + std::to_string(call.spreadMs) +
                     " after=" + std::to_string(after.count() / 1000);
        }
    }
    wire::Bytes reply = call.current ? wire::encodeSearchReply(*call.transaction, describe(device))
                                     : wire::encodeOldSearchReply(describeOld(device));
    // Only an answer held back can be pending; one sent at once is done.
    Device* pendingOf = call.transaction && after.count() > 0 ? &device : nullptr;
    if (answer(device, call.sender, call.requestSize, std::move(reply), message,
               detail.empty() ? std::string_view(call.from) : std::string_view(detail), 0, after,
               pendingOf, call.transaction.value_or(0)) &&
        pendingOf) {
        // Set only when the reply was actually scheduled. A dropped or lost reply leaves the
        // search open to be answered again.
        searchStates_[&device].pending = true;
    }
}

// A device is marked known only if the entry's MAC and address both match it, it speaks this
// dialect, the datagram reaches it and admit lets it through. From then on answerSearch skips it
// for the rest of that transaction.
void UdpDiscovery::onKnown(uint32_t transaction, const std::vector<wire::KnownAnswer>& known,
                           uint32_t destination, const sockaddr_in& sender) {
    // Logged, like MODIFY, only by the devices the list names.
    EventLog::Batch batch(sim_.log);
    for (const wire::KnownAnswer& entry : known) {
        Device* device = sim_.fleet.byMac(entry.mac);
        if (!device || !speaksHere(*device) || toHostOrder(entry.ip) != device->net().ip ||
            !reaches(*device, destination) || !admit(*device, "KNOWN"))
            continue;
        searchState(*device, transaction).known = true;
        sim_.log.record(*device, where_, "KNOWN", "listed", senderText(sender));
    }
}

void UdpDiscovery::onModify(const wire::DiscoveryDatagram& request, uint32_t destination,
                            const sockaddr_in& sender) {
    auto params = wire::decodeNetParams(request.payload);
    if (!params) return;
    // Only the device with that MAC may act; if the datagram does not reach it, the request is
    // dropped without a log entry.
    Device* device = sim_.fleet.byMac(params->mac);
    if (!device || !reaches(*device, destination) || !admit(*device, "MODIFY")) return;
    uint32_t oldIp = device->net().ip;
    NetworkSettings before = device->net();
    Acknowledgement ack = device->modify(request.transaction, *params);
    std::string detail = senderText(sender) + " ip=" + wire::formatIpv4(params->ip) +
                         " web=" + std::to_string(params->webPort) +
                         " data=" + std::to_string(params->dataPort);
    if (!ack.acted) detail += " repeat";
    if (ack.status == wire::AckStatus::Refused) detail += " refused";
    // The acknowledgement leaves from the address the request reached.
    answer(*device, sender, sizeOf(request),
           wire::encodeAck(wire::DiscoveryType::ModifyAck, request.transaction,
                           {device->config().mac, uint16_t(ack.status)}),
           "MODIFY", detail, oldIp);
    // answer has already run and sent from oldIp, the address the request reached. Only after that
    // is the device filed under its new address and the listeners synced to its new ports.
    if (device->net() != before) {
        sim_.fleet.moved(*device, oldIp);
        if (sim_.portsChanged) sim_.portsChanged();
    }
}

void UdpDiscovery::onRestart(const wire::DiscoveryDatagram& request, uint32_t destination,
                             const sockaddr_in& sender) {
    auto mac = wire::decodeRestartPayload(request.payload);
    if (!mac) return;
    Device* device = sim_.fleet.byMac(*mac);
    if (!device || !reaches(*device, destination) || !admit(*device, "RESTART")) return;
    Acknowledgement ack = device->restart(request.transaction, Clock::now());
    std::string detail = senderText(sender);
    if (!ack.acted) detail += " repeat";
    answer(*device, sender, sizeOf(request),
           wire::encodeAck(wire::DiscoveryType::RestartAck, request.transaction,
                           {*mac, uint16_t(ack.status)}),
           "RESTART", detail);
}

void UdpDiscovery::onDetect(Device& device, const wire::DiscoveryDatagram& request,
                            uint32_t destination, const sockaddr_in& sender) {
    // Only a request sent to this device alone is answered: one broadcast
    // must not start a measurement in every device that hears it.
    if (destination != device.net().ip) {
        sim_.log.record(device, where_, "DETECT", "ignored", senderText(sender) + " not-unicast");
        return;
    }
    auto range = wire::decodeDetectRange(request.payload);
    if (!range) return;
    uint32_t transaction = request.transaction;
    const size_t requestSize = sizeOf(request);
    // Ignore is logged as busy, AnswerAgain resends the outcome from lastDetect(), and only
    // StartMeasuring goes on to the timer.
    switch (device.startDetect(transaction, range->minAllowed, range->maxAllowed)) {
        case DetectStep::Ignore:
            sim_.log.record(device, where_, "DETECT", "busy", senderText(sender));
            return;
        case DetectStep::AnswerAgain:
            answer(device, sender, requestSize,
                   wire::encodeDetectReply(transaction, *device.lastDetect()), "DETECT",
                   senderText(sender) + " repeat");
            return;
        case DetectStep::StartMeasuring: break;
    }
    sim_.log.record(device, where_, "DETECT", "measuring", senderText(sender));
    auto timer = std::make_shared<asio::steady_timer>(sim_.io, device.config().sensor.measureTime);
    // bootCount is captured so the handler can tell that a restart happened during the
    // measurement. The device is captured by reference, and the timer by shared_ptr, which keeps
    // the timer alive until it fires.
    uint64_t boot = device.bootCount();
    timer->async_wait(
        [this, timer, &device, boot, sender, transaction, requestSize](const asio::error_code&) {
            // A restart during the measurement ends it without an answer.
            if (device.bootCount() != boot || !device.isListening(Clock::now())) return;
            wire::DetectOutcome outcome = device.finishDetect();
            answer(device, sender, requestSize, wire::encodeDetectReply(transaction, outcome),
                   "DETECT", "done count=" + std::to_string(outcome.badPointCount));
        });
}

bool UdpDiscovery::answer(Device& device, const sockaddr_in& to, size_t requestSize,
                          wire::Bytes bytes, std::string_view message, std::string_view detail,
                          uint32_t from, std::chrono::microseconds after, Device* pendingOf,
                          uint32_t transaction) {
    // A reply is never larger than its request, so the simulator cannot amplify traffic. A larger
    // reply is logged as dropped, and answer returns false.
    if (bytes.size() > requestSize) {
        sim_.log.record(device, where_, message, "dropped", "answer larger than request");
        return false;
    }
    const Faults& faults = device.faults();
    std::string_view outcome = "answered";
    if (faults.garbage) {
        bytes = sim_.garbage(bytes.size());
        outcome = "garbage";
    }
    // Lost on the way back: the device did its part, the PC never hears it.
    if (sim_.losesAnswer(device)) outcome = "answer-lost";
    sim_.log.record(device, where_, message, outcome, detail);
    if (outcome == "answer-lost") return false;
    // A from of 0 means the device's current address; onModify passes the address the device had
    // before the change.
    Outgoing outgoing{from ? from : device.net().ip, to, std::move(bytes)};
    // The wait is the search spread plus the device's fixed delay: a spread of 120 ms and a delay
    // of 30 ms hold the reply for 150 ms. With both at zero the reply joins the send queue at
    // once.
    const auto wait = after + faults.delay;
    if (wait.count() == 0) {
        send(std::move(outgoing));
        return true;
    }
    // Returning true means the reply will leave, now or later; answerSearch relies on this to mark
    // the search pending.
    schedule(Scheduled{Clock::now() + wait, scheduledCount_++, std::move(outgoing), pendingOf,
                       transaction});
    return true;
}

// One timer for every held-back answer: a spread search of a big fleet holds
// tens of thousands at once.
void UdpDiscovery::schedule(Scheduled scheduled) {
    // timerDue_ is the expiry the timer is armed for, or max when nothing is armed. The timer is
    // armed again only when the new entry is due earlier, because sendDue reaches later entries
    // anyway.
    const bool earliest = scheduled.due < timerDue_;
    scheduled_.push(std::move(scheduled));
    if (earliest) armDueTimer();
}

void UdpDiscovery::armDueTimer() {
    timerDue_ = scheduled_.top().due;
    // expires_at cancels a wait that is already pending; that handler then sees operation_aborted
    // and returns.
    dueTimer_.expires_at(timerDue_);
    dueTimer_.async_wait([this](const asio::error_code& error) {
        if (error == asio::error::operation_aborted) return;  // re-armed earlier
        timerDue_ = Clock::time_point::max();
        sendDue();
    });
}

void UdpDiscovery::sendDue() {
    const auto now = Clock::now();
    while (!scheduled_.empty() && scheduled_.top().due <= now) {
        // top() is const only to protect the heap's order, which pop() ends.
        Scheduled next = std::move(const_cast<Scheduled&>(scheduled_.top()));
        scheduled_.pop();
        // Clears pending only if the device's state still belongs to this reply's search. A newer
        // search has replaced the state and keeps its own flag.
        if (next.pendingOf) {
            SearchState& state = searchStates_[next.pendingOf];
            if (state.transaction == next.transaction) state.pending = false;
        }
        send(std::move(next.outgoing));
    }
    // Arms the timer for the next entry, so the single timer keeps covering the whole heap.
    if (!scheduled_.empty()) armDueTimer();
}

void UdpDiscovery::send(Outgoing outgoing) {
    queue_.push_back(std::move(outgoing));
    // Only the push that makes the queue non-empty posts a flush. When more is queued, a flush is
    // already posted, running, or waiting for the socket.
    if (queue_.size() == 1) asio::post(sim_.io, [this] { flush(); });
}

void UdpDiscovery::flush() {
    // While the socket is awaited for writing, a flush posted in the meantime does nothing; the
    // write handler resumes sending.
    if (waitingWritable_) return;
    for (int sent = 0; !queue_.empty() && sent < kSendsPerTurn; ++sent) {
        Outgoing& next = queue_.front();
        // The control buffer is sized for exactly one in_pktinfo message.
        alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        iovec io{next.bytes.data(), next.bytes.size()};
        msghdr message{};
        message.msg_name = &next.to;
        message.msg_namelen = sizeof next.to;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst.s_addr = htonl(next.from);  // answer from the device's own address
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        if (sendmsg(socket_.native_handle(), &message, MSG_DONTWAIT) < 0) {
            // The datagram stays at the front of the queue and is retried once the socket is
            // writable again.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
                waitingWritable_ = true;
                socket_.async_wait(asio::socket_base::wait_write, [this](const asio::error_code&) {
                    waitingWritable_ = false;
                    flush();
                });
                return;
            }
            // Any other send error is reported, and that datagram is dropped so one bad
            // destination cannot hold up the queue.
            std::cerr << "vistrek-devsim: send from " << addressText(next.from)
                      << " failed: " << std::strerror(errno) << "\n";
        }
        queue_.pop_front();
    }
    // If datagrams are left after 128 sends, another turn is posted so other handlers run in
    // between.
    if (!queue_.empty()) asio::post(sim_.io, [this] { flush(); });
}

}  // namespace vistrek::sim
