// Raw sockets on the PC side of the sandbox, for talking to the simulator
// byte by byte (messages come from libs/wire).
#pragma once

#include <chrono>
#include <functional>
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
    // What arrives until `enough` says so after a datagram, or until `limit`
    // passes (a bound, not a wait: callers say what they wait for).
    std::vector<Datagram> collect(const std::function<bool(const std::vector<Datagram>&)>& enough,
                                  std::chrono::milliseconds limit = 5s);
    // Stops after `count` datagrams.
    std::vector<Datagram> collect(size_t count, std::chrono::milliseconds limit = 5s);
    // Everything that comes in answer to what this probe sent so far. A
    // SEARCH to `fenceIp` goes last; the simulator handles datagrams one at
    // a time and in order, so once the fence's answer is in, any answer to
    // an earlier request has arrived before it. The fence's answer is not
    // in the result.
    std::vector<Datagram> collectUpToFence(const std::string& fenceIp = "192.168.1.10");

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
