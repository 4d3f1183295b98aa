// One TCP connection whose every step has a time-out.
#pragma once

#include <chrono>
#include <memory>
#include <span>

#include "vistrek/wire/bytes.h"

namespace vistrek::netclient {

using std::chrono::milliseconds;

class TcpConnection {
public:
    // How a step's time-out counts.
    enum class Wait {
        // Fails once `timeout` passes without progress: a byte moved either
        // way, or the peer acknowledging bytes sent earlier. A link shared by
        // many transfers is slow, not dead.
        WhileProgressing,
        // Fails once `timeout` has passed, whatever moved.
        AtMost,
    };

    TcpConnection();
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    bool connect(const wire::Ipv4& ip, std::uint16_t port, milliseconds timeout);
    bool write(wire::ByteView bytes, milliseconds timeout);
    // Writes the pieces in order as one stream of bytes.
    bool write(std::span<const wire::ByteView> pieces, milliseconds timeout);
    // Reads exactly size bytes; false on time-out, close or error.
    bool read(std::uint8_t* into, std::size_t size, milliseconds timeout,
              Wait wait = Wait::WhileProgressing);
    // Bytes received and not read yet; 0 on a closed connection.
    std::size_t bytesWaiting() const;
    void close();
    // From any thread: the step under way fails at once, and so does every
    // later one; nothing more is written.
    void abort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vistrek::netclient
