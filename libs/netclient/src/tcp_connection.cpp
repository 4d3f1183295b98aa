#include "tcp_connection.h"

#include <asio.hpp>

namespace vistrek::netclient {

struct TcpConnection::Impl {
    asio::io_context io;
    asio::ip::tcp::socket socket{io};

    // Runs the started operation for at most `timeout`; a late operation is
    // cancelled by closing the socket, which also makes every later step fail.
    template <typename Start>
    bool runWithin(milliseconds timeout, Start start) {
        asio::error_code result = asio::error::would_block;
        start(result);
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
    if (!impl_->socket.is_open()) return false;
    return impl_->runWithin(timeout, [&](asio::error_code& result) {
        asio::async_read(impl_->socket, asio::buffer(into, size),
                         [&result](const asio::error_code& error, std::size_t) { result = error; });
    });
}

std::size_t TcpConnection::bytesWaiting() const {
    asio::error_code error;
    const std::size_t waiting = impl_->socket.available(error);
    return error ? 0 : waiting;
}

void TcpConnection::close() {
    asio::error_code ignored;
    impl_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    impl_->socket.close(ignored);
}

}  // namespace vistrek::netclient
