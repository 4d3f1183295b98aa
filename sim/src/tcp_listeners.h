// One TCP listener per distinct port any device serves, on 0.0.0.0. An
// accepted connection goes to the device holding the address it reached.
#pragma once

#include <map>
#include <memory>

#include "simulation.h"

namespace vistrek::sim {

class TcpListeners {
public:
    explicit TcpListeners(Simulation& sim) : sim_(sim) {}
    // Opens listeners for ports now in use and closes the others. Returns
    // false (and says why on stderr) when a port could not be opened.
    bool sync();

private:
    void accept(uint16_t port);
    void route(asio::ip::tcp::socket socket, uint16_t port);

    Simulation& sim_;
    std::map<uint16_t, std::unique_ptr<asio::ip::tcp::acceptor>> acceptors_;
};

}  // namespace vistrek::sim
