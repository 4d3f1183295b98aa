// The two one-shot services: the run-time query on TCP 3001 and the web page.
#pragma once

#include "connection.h"

namespace vistrek::sim {

class RunTimeSession : public Connection {
public:
    using Connection::Connection;
    void start() override;
};

class WebSession : public Connection {
public:
    using Connection::Connection;
    void start() override;
};

// The page a device serves at "/".
std::string webPage(const Device& device, Clock::time_point now);

}  // namespace vistrek::sim
