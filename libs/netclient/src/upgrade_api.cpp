// ROM upgrades (one at a time, polled state) and ITM upgrades (any number,
// each signalling its eventfd when it ends), plus TELAV_ClientExit, which
// has to release the upgrade bookkeeping.
#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "firmware_upgrade.h"
#include "library_state.h"
#include "netclient.h"

namespace {

using namespace vistrek;
using namespace vistrek::netclient;

constexpr int kItmUnknownHandle = TELAV_ITM_UNKNOWN_HANDLE;
constexpr int kItmNotInitialised = TELAV_ITM_NOT_INITIALISED;

// Final values and "ended" change together under the book's mutex, so a
// caller who sees an upgrade ended also sees its result, and one who sees a
// final ROM state may start the next upgrade at once.
struct ItmJob {
    bool ended = false;
    int result = kItmUnknownHandle;
};

// Never destroyed: upgrade threads may outlive TELAV_ClientExit and even
// reach process exit.
struct UpgradeBook {
    std::mutex mutex;
    bool romBusy = false;
    int romState = TELAV_ROM_NONE;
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

// How long the release waits for upgrade threads once it has aborted their
// connections; they end within milliseconds unless stuck in file I/O.
constexpr std::chrono::milliseconds kReleaseWait{3000};

// A detached worker, counted while it runs so the release can wait for it;
// false when the system has no thread to give, which must not throw through
// the C interface.
template <typename Work>
bool startThread(Work work) {
    inflight::workerStarted();
    try {
        std::thread([work = std::move(work)]() mutable {
            work();
            inflight::workerEnded();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        inflight::workerEnded();
        return false;
    }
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
    // Every upgrade ends here with its failure code, its event signalled and
    // the ROM state final, before the caller may init again.
    inflight::endLife(kReleaseWait);
    std::lock_guard lock(book().mutex);
    book().itmJobs.clear();
    return 1;
}

int TELAV_ClientRomUpgradeStart(const char*, const char* ip, const char* user, const char* password,
                                int port, const char* romPath) {
    if (!libraryRunning()) return 0;
    UpgradeBook& b = book();
    {
        std::lock_guard lock(b.mutex);
        if (b.romBusy) return 0;
        b.romBusy = true;
        b.romState = TELAV_ROM_RUNNING;  // before returning: the caller polls at once
    }
    auto target = makeTarget(ip, user, password, port, romPath);
    const bool started = startThread([target = std::move(target), &b, life = currentLife()] {
        const int code = runFirmwareUpgrade(wire::FirmwareKind::Rom, target, life);
        std::lock_guard lock(b.mutex);
        b.romState = code;
        b.romBusy = false;
    });
    if (!started) {
        std::lock_guard lock(b.mutex);
        b.romState = TELAV_ROM_NONE;
        b.romBusy = false;
    }
    return started ? 1 : 0;
}

int TELAV_ClientRomUpgradeState(void) {
    if (!libraryRunning()) return TELAV_ROM_NONE;
    std::lock_guard lock(book().mutex);
    return book().romState;
}

int TELAV_ClientItmUpgradeStart(const char* ip, const char* user, const char* password,
                                const char* itmPath, TELAV_Event event, int port,
                                int /*reserved*/) {
    if (!libraryRunning()) {
        signalEvent(event);
        return 0;
    }
    UpgradeBook& b = book();
    auto job = std::make_shared<ItmJob>();
    int handle;
    {
        std::lock_guard lock(b.mutex);
        // After a wrap-around, skip handles whose results nobody fetched yet.
        do {
            handle = b.nextHandle;
            b.nextHandle = handle == INT32_MAX ? 1 : handle + 1;
        } while (b.itmJobs.count(handle) != 0);
        b.itmJobs[handle] = job;
    }
    auto finish = [job, event, &b](int code) {
        std::lock_guard lock(b.mutex);
        job->result = code;
        job->ended = true;
        // Written before the result can be fetched: a caller who polls the
        // result may close the descriptor as soon as it has it.
        signalEvent(event);
    };
    auto target = makeTarget(ip, user, password, port, itmPath);
    if (!startThread([finish, target = std::move(target), life = currentLife()] {
            finish(runFirmwareUpgrade(wire::FirmwareKind::Itm, target, life));
        }))
        finish(kUpgradeLinkFailed);  // no thread, so no connection either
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

const char* TELAV_ClientErrorText(int code) {
    switch (code) {
        case TELAV_ROM_RUNNING: return "upgrade running";
        case TELAV_ROM_DONE: return "upgrade done";
        case TELAV_ROM_NONE: return "no upgrade started";
        case TELAV_ROM_OPEN_FAILED: return "cannot open the firmware file";
        case TELAV_ROM_READ_FAILED:
            return "cannot read the firmware file, or it is not a valid image";
        case TELAV_ROM_BAD_ADDRESS: return "invalid IP address, port or argument";
        case TELAV_ROM_LINK_FAILED: return "cannot connect to the device";
        case TELAV_ROM_SEND_FAILED: return "transfer failed, timed out or was cut short";
        case TELAV_ROM_LOGIN_REFUSED: return "login refused";
        case TELAV_ROM_START_FAILED: return "the device refused the request";
        case TELAV_ITM_UNKNOWN_HANDLE:
            return "unknown upgrade handle, or the upgrade has not ended";
        case TELAV_ITM_NOT_INITIALISED: return "library not initialised";
    }
    return "unknown code";
}

}  // extern "C"
