#include "tcp_connection.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <cstring>
#include <mutex>

namespace vistrek::netclient {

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

    // Runs the started operation for at most `timeout`; a late operation is
    // cancelled by closing the socket, which also makes every later step fail.
    template <typename Start>
    bool runWithin(milliseconds timeout, Start start) {
        asio::error_code result = asio::error::would_block;
        {
            std::lock_guard lock(abortMutex);
            if (aborted) return false;
            start(result);
        }
        io.restart();
        io.run_for(timeout);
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
    const bool connected = impl_->runWithin(timeout, [&](asio::error_code& result) {
        impl_->socket.async_connect(endpoint,
                                    [&result](const asio::error_code& error) { result = error; });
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
    return impl_->runWithin(timeout, [&](asio::error_code& result) {
        asio::async_write(impl_->socket, buffers,
                          [&result](const asio::error_code& error, std::size_t) { result = error; });
    });
}

bool TcpConnection::read(std::uint8_t* into, std::size_t size, milliseconds timeout) {
    Impl& impl = *impl_;
    const std::size_t buffered = std::min(size, impl.inboxEnd - impl.inboxStart);
    if (buffered > 0) std::memcpy(into, impl.inbox.data() + impl.inboxStart, buffered);
    impl.inboxStart += buffered;
    into += buffered;
    size -= buffered;
    if (size == 0) return true;
    if (!impl.socket.is_open()) return false;
    if (size >= impl.inbox.size()) {
        return impl.runWithin(timeout, [&](asio::error_code& result) {
            asio::async_read(impl.socket, asio::buffer(into, size),
                             [&result](const asio::error_code& error, std::size_t) {
                                 result = error;
                             });
        });
    }
    // Whatever else has come rides along into the inbox.
    std::size_t received = 0;
    const bool ok = impl.runWithin(timeout, [&](asio::error_code& result) {
        asio::async_read(impl.socket, asio::buffer(impl.inbox), asio::transfer_at_least(size),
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
