// Whether the library is between TELAV_ClientInit and TELAV_ClientExit, and
// the work in flight that a release must end.
#pragma once

#include <atomic>
#include <chrono>

namespace vistrek::netclient {

class TcpConnection;

std::atomic<bool>& libraryRunning();

// The library's life between one init and the release that ends it. Work
// that began in one life must stop once it is over, even when a new init
// follows at once.
unsigned currentLife();
inline bool stillAlive(unsigned life) { return libraryRunning() && currentLife() == life; }

// Every open connection is listed, and every upgrade thread counted, so the
// release can close the connections and wait for the threads: once it has
// returned, no upgrade sends anything more and each has its final result.
namespace inflight {

// False when `life` is over: the connection must not be used.
bool attach(TcpConnection& connection, unsigned life);
void detach(TcpConnection& connection);
// Starts a new life (init): work begun while the library was released
// stays over.
void beginLife();
void workerStarted();
void workerEnded();
// Ends the current life, aborts every open connection and waits until every
// upgrade thread has ended, at most `limit`.
void endLife(std::chrono::milliseconds limit);

}  // namespace inflight
}  // namespace vistrek::netclient
