/*
 * Keeps one acceptor for each TCP port the fleet serves and hands every accepted socket to a
 * device. sync compares the fleet's wanted ports with acceptors_, closes the listeners no longer
 * needed and opens the missing ones, each of which then runs a chain of accept calls. Every
 * acceptor listens on all addresses, so route uses the local address a connection reached to find
 * the devices there. It starts the session matching the port for the first device that is
 * listening, and otherwise resets the socket.
 */
#include "tcp_listeners.h"

#include <iostream>

#include "address.h"
#include "client_session.h"
#include "small_sessions.h"
#include "vistrek/wire/client_messages.h"

namespace vistrek::sim {

namespace {

enum class Service { None, RunTime, Data, Web };

Service serviceOf(const Device& device, uint16_t port) {
    // The run-time port is checked first, then data, then web, so a device whose data or web port
    // equals the run-time port is served as run time.
    if (port == wire::kRunTimePort) return Service::RunTime;
    if (port == device.net().dataPort) return Service::Data;
    if (port == device.net().webPort) return Service::Web;
    return Service::None;
}

// Refuses like a closed port would: a reset, not an orderly close.
void refuse(asio::ip::tcp::socket& socket) {
    asio::error_code ignored;
    socket.set_option(asio::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
}

}  // namespace

bool TcpListeners::sync() {
    using asio::ip::tcp;
    std::set<uint16_t> wanted = sim_.fleet.tcpPorts();
    for (auto it = acceptors_.begin(); it != acceptors_.end();) {
        if (wanted.count(it->first)) {
            ++it;
        } else {
            // Closing before erasing aborts the pending accept, whose handler then returns at
            // once.
            it->second->close();
            it = acceptors_.erase(it);
        }
    }
    bool allOpen = true;
    for (uint16_t port : wanted) {
        if (acceptors_.count(port)) continue;
        auto acceptor = std::make_unique<tcp::acceptor>(sim_.io);
        asio::error_code error;
        acceptor->open(tcp::v4(), error);
        // reuse_address lets a port be bound again while earlier connections on it are still in
        // TIME_WAIT.
        if (!error) acceptor->set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor->bind(tcp::endpoint(tcp::v4(), port), error);
        if (!error) acceptor->listen(asio::socket_base::max_listen_connections, error);
        if (error) {
            std::cerr << "vistrek-devsim: cannot listen on TCP " << port << ": " << error.message()
                      << "\n";
            allOpen = false;
            // A port that fails is skipped so the others still open; the result reports the
            // failure.
            continue;
        }
        acceptors_[port] = std::move(acceptor);
        accept(port);
    }
    return allOpen;
}

void TcpListeners::accept(uint16_t port) {
    auto found = acceptors_.find(port);
    if (found == acceptors_.end()) return;
    // The raw pointer is kept only to compare identity. After sync closes a port and opens it
    // again, the new acceptor is a different object, and the old chain must stop.
    asio::ip::tcp::acceptor* acceptor = found->second.get();
    acceptor->async_accept([this, port, acceptor](const asio::error_code& error,
                                                  asio::ip::tcp::socket socket) {
        if (error == asio::error::operation_aborted) return;  // listener closed
        if (!error) route(std::move(socket), port);
        // The listener may have been replaced while this accept waited.
        auto current = acceptors_.find(port);
        if (current == acceptors_.end() || current->second.get() != acceptor) return;
        if (!error) return accept(port);
        // Out of descriptors, say: the next accept would fail at once again,
        // so give closing connections a moment instead of spinning.
        auto pause = std::make_shared<asio::steady_timer>(sim_.io, std::chrono::milliseconds(50));
        // The pause uses the same identity check, so a listener closed or replaced during the 50
        // ms is not revived.
        pause->async_wait([this, port, acceptor, pause](const asio::error_code& waited) {
            auto still = acceptors_.find(port);
            if (!waited && still != acceptors_.end() && still->second.get() == acceptor)
                accept(port);
        });
    });
}

void TcpListeners::route(asio::ip::tcp::socket socket, uint16_t port) {
    asio::error_code error;
    auto local = socket.local_endpoint(error);
    if (error) return;
    uint32_t ip = static_cast<uint32_t>(local.address().to_v4().to_uint());
    auto now = Clock::now();
    // With several devices at one address, the first one returned by at() that serves this port
    // and is listening gets the connection.
    for (Device* device : sim_.fleet.at(ip)) {
        Service service = serviceOf(*device, port);
        if (service == Service::None || !device->isListening(now)) continue;
        std::string where = "tcp:" + std::to_string(port);
        std::shared_ptr<Connection> connection;
        switch (service) {
            case Service::RunTime:
                connection =
                    std::make_shared<RunTimeSession>(sim_, std::move(socket), *device, where);
                break;
            case Service::Data:
                connection =
                    std::make_shared<ClientSession>(sim_, std::move(socket), *device, where);
                break;
            case Service::Web:
                connection = std::make_shared<WebSession>(sim_, std::move(socket), *device, where);
                break;
            case Service::None: break;
        }
        // start takes over the socket, and route returns at once so the moved-from socket is not
        // touched again.
        connection->start();
        return;
    }
    // No device takes the connection, so the client sees a reset, as from a closed port.
    refuse(socket);
}

}  // namespace vistrek::sim
