// Modify, restart and bad-point detection: requests that expect one answer.
#include "discovery_calls.h"
#include "udp_exchange.h"
#include "vistrek/wire/login_proof.h"
#include "vistrek/wire/timeout_scale.h"

namespace vistrek::discovery {
namespace {

using namespace std::chrono;

// Before wire::scaled, a modify or restart waits at most five rounds of 400 ms, about 2 s.
// Detection resends every 2 s for up to 30 s.
constexpr milliseconds kAckWait{400};
constexpr int kAckAttempts = 5;
constexpr milliseconds kDetectResend{2000};
constexpr milliseconds kDetectLimit{30000};

// Broadcasts `request` and waits for an acknowledgement of `ackType` carrying
// the same transaction and MAC. A refusal ends at once: resending the same
// values would be refused again.
bool broadcastAcknowledged(const wire::Bytes& request, wire::DiscoveryType ackType,
                           std::uint32_t transaction, const wire::Mac& mac) {
    UdpExchange exchange;
    exchange.openBroadcastSockets();
    // With no usable interface nothing can be sent, so the call fails at once without waiting.
    if (exchange.empty()) return false;
    std::optional<std::uint16_t> status;
    const DatagramHandler handler = [&](wire::ByteView datagram, const wire::Ipv4&) {
        auto header = wire::decodeDiscoveryDatagram(datagram);
        // A datagram that does not match type, transaction and MAC is ignored and receiving goes
        // on. The first match stores its status and ends the wait.
        if (!header || header->type != ackType || header->transaction != transaction) return false;
        auto ack = wire::decodeAck(header->payload);
        if (!ack || ack->mac != mac) return false;
        status = ack->status;
        return true;
    };
    const milliseconds ackWait = wire::scaled(kAckWait);
    // Any status ends the loop, whether done or refused. The same request is sent again only after
    // a round with no matching answer.
    for (int attempt = 0; attempt < kAckAttempts && !status; ++attempt) {
        exchange.send(request, wire::kDiscoveryPort);
        exchange.receiveUntil(steady_clock::now() + ackWait, handler);
    }
    // An empty optional compares unequal, so no answer within all attempts gives false.
    return status == static_cast<std::uint16_t>(wire::AckStatus::Done);
}

}  // namespace

bool modifyNetParams(const wire::NetParams& params) {
    // A fresh random transaction per call keeps the acknowledgement of an earlier request from
    // being taken for this one.
    const std::uint32_t transaction = wire::randomU32();
    return broadcastAcknowledged(wire::encodeModify(transaction, params),
                                 wire::DiscoveryType::ModifyAck, transaction, params.mac);
}

bool restartDevice(const wire::Mac& mac) {
    const std::uint32_t transaction = wire::randomU32();
    return broadcastAcknowledged(wire::encodeRestart(transaction, mac),
                                 wire::DiscoveryType::RestartAck, transaction, mac);
}

DetectAnswer detectBadPoints(const wire::Ipv4& ip, const wire::DetectRange& range,
                             const std::atomic<bool>& running) {
    UdpExchange exchange;
    // Detection goes only to the given address, not by broadcast. The handler also checks the
    // sender, so a reply from another host is ignored.
    exchange.openUnicastSocket(ip);
    if (exchange.empty()) return {kDetectTimedOut, {}};
    const std::uint32_t transaction = wire::randomU32();
    const wire::Bytes request = wire::encodeDetect(transaction, range);
    std::optional<wire::DetectOutcome> outcome;
    const DatagramHandler handler = [&](wire::ByteView datagram, const wire::Ipv4& sender) {
        auto header = wire::decodeDiscoveryDatagram(datagram);
        if (!header || header->type != wire::DiscoveryType::DetectReply ||
            header->transaction != transaction || sender != ip)
            return false;
        outcome = wire::decodeDetectOutcome(header->payload);
        // A reply whose payload fails to decode does not end the wait. Resending goes on until a
        // reply decodes or the limit passes.
        return outcome.has_value();
    };
    const auto giveUp = steady_clock::now() + wire::scaled(kDetectLimit);
    // The flag is checked before each send, so a Cleanup is noticed within one resend interval.
    while (!outcome && steady_clock::now() < giveUp) {
        if (!running) return {kDetectNotInitialised, {}};
        exchange.send(request, wire::kDiscoveryPort);
        // The last receive is cut at giveUp, so the whole call never waits past the limit.
        exchange.receiveUntil(std::min(giveUp, steady_clock::now() + wire::scaled(kDetectResend)),
                              handler);
    }
    if (!outcome) return {kDetectTimedOut, {}};
    // The device's result becomes the call's result; the C layer fills its outputs only when it is
    // above 0.
    return {outcome->result, *outcome};
}

}  // namespace vistrek::discovery
