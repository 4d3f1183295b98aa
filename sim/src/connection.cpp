#include "connection.h"

namespace vistrek::sim {

Connection::Connection(Simulation& sim, asio::ip::tcp::socket socket, Device& device,
                       std::string where)
    : sim_(sim),
      device_(device),
      socket_(std::move(socket)),
      timer_(sim.io),
      boot_(device.bootCount()),
      where_(std::move(where)) {
    asio::error_code error;
    auto remote = socket_.remote_endpoint(error);
    peer_ = error ? "from=?"
                  : "from=" + remote.address().to_string() + ":" + std::to_string(remote.port());
    // Every answer is one small message the client waits for: holding it
    // back until the previous one is acknowledged would only add latency.
    socket_.set_option(asio::ip::tcp::no_delay(true), error);
}

bool Connection::deviceStillThere() {
    return device_.bootCount() == boot_ && device_.isListening(Clock::now());
}

void Connection::armTimer(std::chrono::milliseconds timeout) {
    timer_.expires_after(timeout);
    timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error) self->close();
    });
}

void Connection::readExactly(size_t size, std::chrono::milliseconds timeout, ReadThen then) {
    // Grown only: shrinking it to each 88-byte header and growing it back for
    // each payload zero-filled 64 KiB per upgrade chunk, as much work as
    // receiving the chunk itself.
    if (buffer_.size() < size) buffer_.resize(size);
    armTimer(timeout);
    asio::async_read(socket_, asio::buffer(buffer_.data(), size),
                     [self = shared_from_this(), size, then = std::move(then)](
                         const asio::error_code& error, size_t) {
                         self->timer_.cancel();
                         // The client's end, logged so a test can tell that
                         // everything it sent before has been read.
                         if (error && error != asio::error::operation_aborted)
                             self->log("CLOSE", "peer");
                         if (error || !self->deviceStillThere()) return self->close();
                         then(wire::ByteView(self->buffer_.data(), size));
                     });
}

void Connection::readUntil(const std::string& terminator, size_t limit,
                           std::chrono::milliseconds timeout, ReadThen then) {
    armTimer(timeout);
    // The bound makes the read fail once `limit` bytes came without the
    // terminator, rather than buffering whatever a client keeps sending.
    stream_ = std::make_unique<asio::streambuf>(limit);
    asio::async_read_until(socket_, *stream_, terminator,
                           [self = shared_from_this(), then = std::move(then)](
                               const asio::error_code& error, size_t size) {
                               self->timer_.cancel();
                               if (error || !self->deviceStillThere()) return self->close();
                               auto data =
                                   static_cast<const uint8_t*>(self->stream_->data().data());
                               then(wire::ByteView(data, size));
                           });
}

void Connection::log(std::string_view message, std::string_view outcome,
                     const std::string& detail) {
    std::string text = peer_;
    if (!detail.empty()) text += " " + detail;
    sim_.log.record(device_, where_, message, outcome, text);
}

void Connection::reply(wire::Bytes bytes, std::string_view message, std::string_view outcome,
                       const std::string& detail, std::chrono::milliseconds after, Then then) {
    const Faults& faults = device_.faults();
    if (faults.garbage) {
        bytes = sim_.garbage(bytes.size());
        log(message, "garbage", detail);
    } else {
        log(message, outcome, detail);
    }
    auto shared = std::make_shared<wire::Bytes>(std::move(bytes));
    const auto delay = faults.delay + after;
    if (delay.count() == 0) return write(shared, std::move(then));
    timer_.expires_after(delay);
    timer_.async_wait(
        [self = shared_from_this(), shared, then = std::move(then)](const asio::error_code& error) {
            if (!error) self->write(shared, then);
        });
}

void Connection::write(std::shared_ptr<wire::Bytes> bytes, Then then) {
    armTimer(std::chrono::seconds(10));
    asio::async_write(socket_, asio::buffer(*bytes),
                      [self = shared_from_this(), bytes, then = std::move(then)](
                          const asio::error_code& error, size_t) {
                          self->timer_.cancel();
                          if (error) return self->close();
                          if (then) then();
                      });
}

void Connection::close() {
    asio::error_code ignored;
    timer_.cancel();
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

}  // namespace vistrek::sim
