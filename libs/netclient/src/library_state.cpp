#include "library_state.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "tcp_connection.h"

namespace vistrek::netclient {
namespace {

// Never destroyed: an upgrade thread may still use it while the process exits.
struct InFlight {
    std::mutex mutex;
    std::condition_variable workersDone;
    std::set<TcpConnection*> connections;
    int workers = 0;
    std::atomic<unsigned> life{1};
};

InFlight& inFlight() {
    static auto* instance = new InFlight;
    return *instance;
}

}  // namespace

std::atomic<bool>& libraryRunning() {
    static auto* running = new std::atomic<bool>(false);
    return *running;
}

unsigned currentLife() { return inFlight().life.load(); }

namespace inflight {

bool attach(TcpConnection& connection, unsigned life) {
    InFlight& state = inFlight();
    std::lock_guard lock(state.mutex);
    // Under the mutex that endLife takes: a connection is either listed
    // before the life ends, and aborted with the others, or refused.
    if (!libraryRunning() || state.life.load() != life) return false;
    state.connections.insert(&connection);
    return true;
}

void detach(TcpConnection& connection) {
    InFlight& state = inFlight();
    std::lock_guard lock(state.mutex);
    state.connections.erase(&connection);
}

void beginLife() {
    InFlight& state = inFlight();
    std::lock_guard lock(state.mutex);
    // A second init while running keeps the upgrades of this life going.
    if (libraryRunning()) return;
    ++state.life;
    libraryRunning() = true;
}

void workerStarted() {
    InFlight& state = inFlight();
    std::lock_guard lock(state.mutex);
    ++state.workers;
}

void workerEnded() {
    InFlight& state = inFlight();
    std::lock_guard lock(state.mutex);
    if (--state.workers == 0) state.workersDone.notify_all();
}

void endLife(std::chrono::milliseconds limit) {
    InFlight& state = inFlight();
    std::unique_lock lock(state.mutex);
    ++state.life;
    for (TcpConnection* connection : state.connections) connection->abort();
    // Aborted connections fail their current step at once, so this is
    // short; the limit only keeps a thread stuck in file I/O from holding
    // the caller for ever.
    state.workersDone.wait_for(lock, limit, [&] { return state.workers == 0; });
}

}  // namespace inflight
}  // namespace vistrek::netclient
