#include "tcp_connection.h"

#include <sys/ioctl.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <cstring>
#include <limits>
#include <mutex>

namespace vistrek::netclient {
namespace {

using Steady = std::chrono::steady_clock;

// How often a waiting step looks for progress.
constexpr milliseconds kProgressLook{200};
// Largest piece one system call may write: the whole request batch, rather
// than asio's default of 64 KiB a call.
constexpr std::size_t kMaxWritePerCall = 4 * 1024 * 1024;

}  // namespace

struct TcpConnection::Impl {
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    // Bytes that arrived beyond the last read. Answers are small and often
    // come several at a time (pipelined upgrade chunks), so one receive
    // serves many reads.
    std::array<std::uint8_t, 4096> inbox{};
    std::size_t inboxStart = 0;
    std::size_t inboxEnd = 0;
    // Set by abort() from another thread; an operation starts only while it
    // is clear, checked under the mutex abort() takes.
    std::mutex abortMutex;
    bool aborted = false;

    // Bytes sent and not yet acknowledged by the peer; -1 where the system
    // cannot tell.
    long unacknowledged() {
#if defined(__linux__)
        int queued = 0;
        if (socket.is_open() && ::ioctl(socket.native_handle(), SIOCOUTQ, &queued) == 0)
            return queued;
#endif
        return -1;
    }

    // Runs the started operation. `moved` counts the bytes it has moved so
    // far; with WhileProgressing the step fails only after `timeout` without
    // a byte moved and without the peer acknowledging any. A failed step is
    // cancelled by closing the socket, which also makes every later step fail.
    template <typename Start>
    bool run(milliseconds timeout, Wait wait, const std::size_t& moved, Start start) {
        asio::error_code result = asio::error::would_block;
        {
            std::lock_guard lock(abortMutex);
            if (aborted) return false;
            start(result);
        }
        io.restart();
        if (wait == Wait::AtMost) {
            io.run_for(timeout);
        } else {
            auto lastProgress = Steady::now();
            std::size_t movedSeen = moved;
            long unackedSeen = unacknowledged();
            for (;;) {
                io.run_for(std::min(timeout, kProgressLook));
                if (result != asio::error::would_block) break;
                const long unacked = unacknowledged();
                if (moved != movedSeen || (unacked >= 0 && unacked < unackedSeen))
                    lastProgress = Steady::now();
                else if (Steady::now() - lastProgress >= timeout)
                    break;
                movedSeen = moved;
                unackedSeen = unacked;
                if (io.stopped()) io.restart();
            }
        }
        if (result == asio::error::would_block) {
            asio::error_code ignored;
            socket.close(ignored);
            io.restart();
            io.run();  // lets the cancelled handler run before `result` goes away
            return false;
        }
        return !result;
    }
};

TcpConnection::TcpConnection() : impl_(std::make_unique<Impl>()) {}
TcpConnection::~TcpConnection() = default;

bool TcpConnection::connect(const wire::Ipv4& ip, std::uint16_t port, milliseconds timeout) {
    const asio::ip::tcp::endpoint endpoint(
        asio::ip::address_v4(asio::ip::address_v4::bytes_type{ip}), port);
    const std::size_t nothing = 0;
    const bool connected =
        impl_->run(timeout, Wait::AtMost, nothing, [&](asio::error_code& result) {
            impl_->socket.async_connect(
                endpoint, [&result](const asio::error_code& error) { result = error; });
        });
    if (connected) {
        asio::error_code ignored;
        // Small request/answer exchanges: no waiting for more data to batch.
        impl_->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    }
    return connected;
}

bool TcpConnection::write(wire::ByteView bytes, milliseconds timeout) {
    return write(std::span<const wire::ByteView>(&bytes, 1), timeout);
}

bool TcpConnection::write(std::span<const wire::ByteView> pieces, milliseconds timeout) {
    if (!impl_->socket.is_open()) return false;
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(pieces.size());
    for (const wire::ByteView& piece : pieces) buffers.emplace_back(piece.data(), piece.size());
    std::size_t moved = 0;
    return impl_->run(timeout, Wait::WhileProgressing, moved, [&](asio::error_code& result) {
        asio::async_write(
            impl_->socket, buffers,
            [&moved](const asio::error_code& error, std::size_t count) -> std::size_t {
                moved = count;
                return error ? 0 : kMaxWritePerCall;
            },
            [&result](const asio::error_code& error, std::size_t) { result = error; });
    });
}

bool TcpConnection::read(std::uint8_t* into, std::size_t size, milliseconds timeout, Wait wait) {
    Impl& impl = *impl_;
    const std::size_t buffered = std::min(size, impl.inboxEnd - impl.inboxStart);
    if (buffered > 0) std::memcpy(into, impl.inbox.data() + impl.inboxStart, buffered);
    impl.inboxStart += buffered;
    into += buffered;
    size -= buffered;
    if (size == 0) return true;
    if (!impl.socket.is_open()) return false;
    std::size_t received = 0;
    if (size >= impl.inbox.size()) {
        return impl.run(timeout, wait, received, [&](asio::error_code& result) {
            asio::async_read(
                impl.socket, asio::buffer(into, size),
                [&received, size](const asio::error_code& error, std::size_t count) -> std::size_t {
                    received = count;
                    return error ? 0 : size - count;
                },
                [&result](const asio::error_code& error, std::size_t) { result = error; });
        });
    }
    // Whatever else has come rides along into the inbox.
    const bool ok = impl.run(timeout, wait, received, [&](asio::error_code& result) {
        asio::async_read(
            impl.socket, asio::buffer(impl.inbox),
            [&received, size, room = impl.inbox.size()](const asio::error_code& error,
                                                        std::size_t count) -> std::size_t {
                received = count;
                return error || count >= size ? 0 : room - count;
            },
            [&result, &received](const asio::error_code& error, std::size_t count) {
                result = error;
                received = count;
            });
    });
    if (!ok) return false;
    std::memcpy(into, impl.inbox.data(), size);
    impl.inboxStart = size;
    impl.inboxEnd = received;
    return true;
}

std::size_t TcpConnection::bytesWaiting() const {
    asio::error_code error;
    const std::size_t inSocket = impl_->socket.available(error);
    return impl_->inboxEnd - impl_->inboxStart + (error ? 0 : inSocket);
}

void TcpConnection::abort() {
    std::lock_guard lock(impl_->abortMutex);
    impl_->aborted = true;
    // The socket belongs to the thread running the io_context: the close
    // runs there, cancelling whatever operation is under way.
    asio::post(impl_->io, [impl = impl_.get()] {
        asio::error_code ignored;
        impl->socket.close(ignored);
    });
}

void TcpConnection::close() {
    asio::error_code ignored;
    impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    impl_->socket.close(ignored);
}

}  // namespace vistrek::netclient
