// ROM upgrades (one at a time, polled state) and ITM upgrades (any number,
// each signalling its eventfd when it ends), plus TELAV_ClientExit, which
// has to release the upgrade bookkeeping.
#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "firmware_upgrade.h"
#include "library_state.h"
#include "netclient.h"

namespace {

using namespace vistrek;
using namespace vistrek::netclient;

constexpr int kItmUnknownHandle = -8;
constexpr int kItmNotInitialised = -9;

struct ItmJob {
    std::atomic<bool> ended{false};
    std::atomic<int> result{kItmUnknownHandle};
};

// Never destroyed: upgrade threads may outlive TELAV_ClientExit and even
// reach process exit.
struct UpgradeBook {
    std::mutex mutex;
    std::atomic<bool> romBusy{false};
    std::atomic<int> romState{TELAV_ROM_NONE};
    std::map<int, std::shared_ptr<ItmJob>> itmJobs;
    int nextHandle = 1;
};

UpgradeBook& book() {
    static auto* instance = new UpgradeBook;
    return *instance;
}

std::string textOrEmpty(const char* text) { return text == nullptr ? std::string() : text; }

UpgradeTarget makeTarget(const char* ip, const char* user, const char* password, int port,
                         const char* path) {
    return UpgradeTarget{textOrEmpty(ip), textOrEmpty(user), textOrEmpty(password),
                         textOrEmpty(path), port};
}

void signalEvent(TELAV_Event event) {
    if (event < 0) return;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) still leaves the event signalled.
    [[maybe_unused]] ssize_t written = ::write(event, &one, sizeof one);
}

}  // namespace

extern "C" {

int TELAV_ClientExit(void) {
    libraryRunning() = false;
    std::lock_guard lock(book().mutex);
    book().itmJobs.clear();
    return 1;
}

int TELAV_ClientRomUpgradeStart(const char*, const char* ip, const char* user,
                                const char* password, int port, const char* romPath) {
    if (!libraryRunning()) return 0;
    bool expected = false;
    if (!book().romBusy.compare_exchange_strong(expected, true)) return 0;
    book().romState = TELAV_ROM_RUNNING;  // before returning: the caller polls at once
    std::thread([target = makeTarget(ip, user, password, port, romPath)] {
        const int code = runFirmwareUpgrade(wire::FirmwareKind::Rom, target, libraryRunning());
        book().romState = code;
        book().romBusy = false;
    }).detach();
    return 1;
}

int TELAV_ClientRomUpgradeState(void) {
    if (!libraryRunning()) return TELAV_ROM_NONE;
    return book().romState;
}

int TELAV_ClientItmUpgradeStart(const char* ip, const char* user, const char* password,
                                const char* itmPath, TELAV_Event event, int port,
                                int /*reserved*/) {
    if (!libraryRunning()) {
        signalEvent(event);
        return 0;
    }
    auto job = std::make_shared<ItmJob>();
    int handle;
    {
        std::lock_guard lock(book().mutex);
        handle = book().nextHandle;
        book().nextHandle = handle == INT32_MAX ? 1 : handle + 1;
        book().itmJobs[handle] = job;
    }
    std::thread([job, event, target = makeTarget(ip, user, password, port, itmPath)] {
        job->result = runFirmwareUpgrade(wire::FirmwareKind::Itm, target, libraryRunning());
        job->ended = true;
        signalEvent(event);
    }).detach();
    return handle;
}

int TELAV_ClientItmUpgradeResult(int handle) {
    if (!libraryRunning()) return kItmNotInitialised;
    std::lock_guard lock(book().mutex);
    auto found = book().itmJobs.find(handle);
    if (found == book().itmJobs.end() || !found->second->ended) return kItmUnknownHandle;
    const int result = found->second->result;
    book().itmJobs.erase(found);
    return result;
}

}  // extern "C"
