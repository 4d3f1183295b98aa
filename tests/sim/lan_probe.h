// Raw sockets on the PC side of the sandbox, for talking to the simulator
// byte by byte (messages come from libs/wire).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "vistrek/wire/bytes.h"
#include "vistrek/wire/client_messages.h"

namespace vistrek::test {

using namespace std::chrono_literals;

struct Datagram {
    std::string from;  // sender address
    uint16_t port = 0;
    wire::Bytes bytes;
    std::chrono::milliseconds after{0};  // since the last send
};

// A UDP socket bound to the PC's address, allowed to broadcast.
class UdpProbe {
public:
    UdpProbe();
    ~UdpProbe();
    void send(const wire::Bytes& bytes, const std::string& to, uint16_t port);
    // Everything that arrives within `window`.
    std::vector<Datagram> collect(std::chrono::milliseconds window);

private:
    int fd_ = -1;
    std::chrono::steady_clock::time_point sentAt_;
};

// One TCP connection with time-outs; failures come back as empty results.
class TcpProbe {
public:
    bool connect(const std::string& ip, uint16_t port, std::chrono::milliseconds timeout = 2s);
    ~TcpProbe();
    bool sendAll(const wire::Bytes& bytes);
    std::optional<wire::Bytes> readExactly(size_t size, std::chrono::milliseconds timeout = 3s);
    // True when the peer closed (or reset) the connection within `timeout`.
    bool closedByPeer(std::chrono::milliseconds timeout = 2s);

    // Sends a request and reads its answer: header, then payload.
    struct Answer {
        wire::ClientHeader header;
        wire::Bytes payload;
    };
    std::optional<Answer> call(wire::Command command, const wire::Bytes& payload = {},
                               uint8_t areaByte0 = 0);
    // CHALLENGE then LOGIN; returns the LOGIN status.
    std::optional<wire::Status> login(const std::string& user, const std::string& password);

private:
    int fd_ = -1;
    uint32_t sequence_ = 0;
};

}  // namespace vistrek::test
