// One session with a device: connect, optional challenge-and-login, then
// requests that each get exactly one answer.
#pragma once

#include <array>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "library_state.h"
#include "tcp_connection.h"
#include "timeouts.h"
#include "vistrek/wire/client_messages.h"
#include "vistrek/wire/client_payloads.h"

namespace vistrek::netclient {

// Ordered as the upgrade codes -3 .. -7 that report them.
enum class SessionError { None, BadAddress, ConnectFailed, TransferFailed, LoginRefused };

struct Answer {
    wire::Status status = wire::Status::Done;
    wire::Bytes payload;
};

class ClientSession {
public:
    // A session belongs to one life of the library (library_state.h): the
    // release aborts it, and it cannot open once that life is over.
    explicit ClientSession(unsigned life = currentLife()) : life_(life) {}
    ~ClientSession() { inflight::detach(connection_); }
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Parses the address text; BadAddress for a malformed one or port 0,
    // TransferFailed once the library was released.
    SessionError open(const char* ip, int port);
    SessionError login(const char* user, const char* password);
    // The nonce the login answered, which keys SET_PASSWORD; none before it.
    const std::optional<wire::Nonce>& loginNonce() const { return loginNonce_; }

    // Sends one request and waits for its answer; nothing on a transfer
    // failure or an answer that breaks the protocol (which ends the session).
    std::optional<Answer> call(wire::Command command, wire::ByteView payload = {},
                               std::uint8_t areaTag = 0);

    // The two halves, for pipelining: answers come back in request order.
    // areaTag goes into byte 0 of the header's area (UPGRADE_BEGIN: the
    // firmware kind the flow expects).
    bool send(wire::Command command, wire::ByteView payload, std::uint8_t areaTag = 0);
    // The payload in pieces, written as they lie (one gathering write).
    bool send(wire::Command command, std::initializer_list<wire::ByteView> payload,
              std::uint8_t areaTag = 0);
    // Requests queued here leave together at the next flush(), in one
    // gathering write; their pieces must stay valid until then.
    void queue(wire::Command command, std::initializer_list<wire::ByteView> payload,
               std::uint8_t areaTag = 0);
    bool flush();
    std::optional<Answer> receive(wire::Command command);
    // An answer that may take up to `bound`, however little moves meanwhile
    // (UPGRADE_END: the device writes its flash first).
    std::optional<Answer> receiveWithin(wire::Command command, milliseconds bound);
    // True when the next answer's header has arrived: receive() would not wait.
    bool answerWaiting() const;

private:
    std::optional<Answer> receive(wire::Command command, milliseconds timeout,
                                  TcpConnection::Wait wait);

    unsigned life_;
    TcpConnection connection_;
    std::deque<std::array<std::uint8_t, wire::kClientHeaderSize>> queuedHeads_;
    std::vector<wire::ByteView> queuedPieces_;
    std::optional<wire::Nonce> loginNonce_;
    std::uint32_t nextSequence_ = 1;
    std::uint32_t nextAnswer_ = 1;
};

}  // namespace vistrek::netclient
