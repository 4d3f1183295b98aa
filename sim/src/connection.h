// One accepted TCP connection to one device: reads with time-outs, answers
// with the device's delay and garbage faults, and ends when the device
// restarts underneath it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "simulation.h"
#include "vistrek/wire/bytes.h"

namespace vistrek::sim {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Simulation& sim, asio::ip::tcp::socket socket, Device& device, std::string where);
    virtual ~Connection() = default;
    virtual void start() = 0;

protected:
    using Then = std::function<void()>;
    using ReadThen = std::function<void(wire::ByteView)>;

    void readExactly(size_t size, std::chrono::milliseconds timeout, ReadThen then);
    // Reads until `terminator` or `limit` bytes; for the web page.
    void readUntil(const std::string& terminator, size_t limit, std::chrono::milliseconds timeout,
                   ReadThen then);
    // Logs, applies the device's faults and writes; `then` runs once written.
    // `after` holds the answer back longer than the device's delay fault.
    void reply(wire::Bytes bytes, std::string_view message, std::string_view outcome,
               const std::string& detail, Then then) {
        reply(std::move(bytes), message, outcome, detail, std::chrono::milliseconds(0),
              std::move(then));
    }
    void reply(wire::Bytes bytes, std::string_view message, std::string_view outcome,
               const std::string& detail, std::chrono::milliseconds after, Then then);
    void log(std::string_view message, std::string_view outcome, const std::string& detail = {});
    void close();
    // Keeps the connection open without reading or answering until timeout.
    void stall(std::chrono::milliseconds timeout) { armTimer(timeout); }
    bool deviceStillThere();
    std::string peerText() const { return peer_; }

    Simulation& sim_;
    Device& device_;

private:
    void armTimer(std::chrono::milliseconds timeout);
    void write(std::shared_ptr<wire::Bytes> bytes, Then then);

    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    uint64_t boot_;
    std::string where_;
    std::string peer_;
    std::vector<uint8_t> buffer_;
    // Made per read: its size bound is fixed when it is made.
    std::unique_ptr<asio::streambuf> stream_;
};

}  // namespace vistrek::sim
