/*
 * Runs one device session as a strict request-and-answer pipe over a single TCP connection. Each
 * request gets a header whose sequence number rises by one, and each answer must come back with
 * the same command and the next expected sequence. Sending always goes through queue and then
 * flush, which gathers headers and payload pieces into one write; call pairs one send with one
 * receive. Login asks for a nonce with a challenge request, sends a proof computed from it, and
 * keeps the nonce for later requests.
 */
#include "client_session.h"

#include <cstring>

#include "vistrek/wire/client_payloads.h"
#include "vistrek/wire/login_proof.h"

namespace vistrek::netclient {

SessionError ClientSession::open(const char* ip, int port) {
    if (ip == nullptr || port <= 0 || port > 65535) return SessionError::BadAddress;
    auto address = wire::parseIpv4(ip);
    if (!address) return SessionError::BadAddress;
    // The connection is tied to this session's library life before any socket work, so a release
    // can abort it. A life that is already over fails here as TransferFailed.
    if (!inflight::attach(connection_, life_)) return SessionError::TransferFailed;
    // The cast cannot lose bits, because the port was checked against 1..65535 above.
    if (!connection_.connect(*address, static_cast<std::uint16_t>(port), connectTimeout()))
        return SessionError::ConnectFailed;
    return SessionError::None;
}

SessionError ClientSession::login(const char* user, const char* password) {
    const std::string userText = user == nullptr ? "" : user;
    const std::string passwordText = password == nullptr ? "" : password;
    // A longer name cannot travel whole; the device could not know it anyway.
    if (userText.size() >= wire::kUserFieldSize) return SessionError::LoginRefused;

    // The challenge has three outcomes: no answer is a transfer failure, a status other than Done
    // is a refusal, and a payload that is not a nonce is again a transfer failure.
    auto challenge = call(wire::Command::Challenge);
    if (!challenge) return SessionError::TransferFailed;
    if (challenge->status != wire::Status::Done) return SessionError::LoginRefused;
    auto nonce = wire::decodeNonce(challenge->payload);
    if (!nonce) return SessionError::TransferFailed;

    // The request carries the user name and the proof built from the nonce, not the password text
    // itself.
    const wire::LoginRequest request{userText,
                                     wire::computeLoginProof(*nonce, userText, passwordText)};
    auto answer = call(wire::Command::Login, wire::encodeLoginRequest(request));
    if (!answer) return SessionError::TransferFailed;
    if (answer->status != wire::Status::Done) return SessionError::LoginRefused;
    // The nonce is stored only when the login was accepted.
    loginNonce_ = nonce;
    return SessionError::None;
}

std::optional<Answer> ClientSession::call(wire::Command command, wire::ByteView payload,
                                          std::uint8_t areaTag) {
    // When the write failed, no answer is awaited.
    if (!send(command, payload, areaTag)) return std::nullopt;
    return receive(command);
}

bool ClientSession::send(wire::Command command, wire::ByteView payload, std::uint8_t areaTag) {
    return send(command, {payload}, areaTag);
}

bool ClientSession::send(wire::Command command, std::initializer_list<wire::ByteView> payload,
                         std::uint8_t areaTag) {
    queue(command, payload, areaTag);
    return flush();
}

void ClientSession::queue(wire::Command command, std::initializer_list<wire::ByteView> payload,
                          std::uint8_t areaTag) {
    wire::ClientHeader header;
    header.command = command;
    header.area[0] = areaTag;
    // Every queued request takes the next sequence number, starting at 1. receive expects answers
    // in exactly this order.
    header.sequence = nextSequence_++;
    std::size_t length = 0;
    for (const wire::ByteView& piece : payload) length += piece.size();
    // The header's length is the sum of all pieces. For example, a 4-byte offset followed by a
    // 65536-byte chunk gives 65540.
    header.payloadLength = static_cast<std::int32_t>(length);
    // The header bytes go into a deque because pushing more elements does not move earlier ones.
    // The views in queuedPieces_ point into those elements.
    queuedHeads_.push_back(wire::encodeClientHeader(header));
    queuedPieces_.emplace_back(queuedHeads_.back());
    queuedPieces_.insert(queuedPieces_.end(), payload.begin(), payload.end());
}

bool ClientSession::flush() {
    // An empty queue counts as written. Both queues are cleared even when the write fails, since
    // the views in them are only valid until this flush.
    const bool written = queuedPieces_.empty() || connection_.write(queuedPieces_, idleTimeout());
    queuedPieces_.clear();
    queuedHeads_.clear();
    return written;
}

bool ClientSession::answerWaiting() const {
    // This only checks that a full header is buffered; the payload may still be on its way.
    return connection_.bytesWaiting() >= wire::kClientHeaderSize;
}

std::optional<Answer> ClientSession::receive(wire::Command command) {
    return receive(command, idleTimeout(), TcpConnection::Wait::WhileProgressing);
}

std::optional<Answer> ClientSession::receiveWithin(wire::Command command, milliseconds bound) {
    return receive(command, bound, TcpConnection::Wait::AtMost);
}

std::optional<Answer> ClientSession::receive(wire::Command command, milliseconds timeout,
                                             TcpConnection::Wait wait) {
    std::uint8_t head[wire::kClientHeaderSize];
    if (!connection_.read(head, sizeof head, timeout, wait)) return std::nullopt;
    auto header = wire::decodeClientHeader(head);
    // The expected sequence advances even for a rejected header. A wrong command or sequence means
    // the stream is out of step, so the connection is closed and later calls on it fail.
    const std::uint32_t expected = nextAnswer_++;
    if (!header || header->command != command || header->sequence != expected) {
        connection_.close();
        return std::nullopt;
    }
    // The payload buffer is sized from the header's length. A length of zero gives an empty
    // payload and skips the second read.
    Answer answer{header->status, wire::Bytes(static_cast<std::size_t>(header->payloadLength))};
    if (!answer.payload.empty() &&
        !connection_.read(answer.payload.data(), answer.payload.size(), timeout, wait))
        return std::nullopt;
    return answer;
}

}  // namespace vistrek::netclient
