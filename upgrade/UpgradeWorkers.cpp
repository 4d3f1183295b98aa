#include "UpgradeWorkers.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include <QDateTime>

#include "Clock.h"
#include "DeviceLibraries.h"
#include "UpgradeLog.h"

namespace vistrek {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollPeriod = 1000ms;
constexpr auto kStopBound = 3s;

// What the log says for each state of a ROM upgrade. Only the done state
// restarts the device, and it has a text for either outcome of the restart.
struct RomState {
    int state;
    const char* text;
    const char* restartFailedText;  // non-null: restart the device first
};
constexpr RomState kRomStates[] = {
    {TELAV_ROM_RUNNING, "Status:Upgrading Rom...", nullptr},
    {TELAV_ROM_DONE, "Status:Upgrade succeed,restart successful!",
     "Status:Upgrade succeed,restart failed!"},
    {TELAV_ROM_NONE, "Status:No upgrade!", nullptr},
    {TELAV_ROM_OPEN_FAILED, "Status:Open ROM file failed!", nullptr},
    {TELAV_ROM_READ_FAILED, "Status:Read ROM file failed!", nullptr},
    {TELAV_ROM_BAD_ADDRESS, "Status:URL nouse", nullptr},
    {TELAV_ROM_LINK_FAILED, "Status:Link failed!", nullptr},
    {TELAV_ROM_SEND_FAILED, "Status:Send data failed!", nullptr},
    {TELAV_ROM_LOGIN_REFUSED, "Status:Wrong username or password!", nullptr},
    {TELAV_ROM_START_FAILED, "Status:Start upgrade failed!", nullptr},
};

const RomState* FindRomState(int state)
{
    for (const RomState& row : kRomStates)
        if (row.state == state)
            return &row;
    return nullptr;
}

}  // namespace

struct UpgradeWorkers::Shared {
    Shared(DiscoveryApi& d, NetClientApi& n, std::string path, Sleeper& s, const Clock& c)
        : discovery(d), netClient(n), logPath(std::move(path)), sleeper(s), clock(c)
    {
    }

    DiscoveryApi& discovery;
    NetClientApi& netClient;
    std::string logPath;
    Sleeper& sleeper;
    const Clock& clock;

    std::mutex upgradeLock;  // only ROM workers take it
    std::atomic<int> runningUpgrades{0};
    std::atomic<int> startersRunning{0};
    std::atomic<int> lostLines{0};
    std::atomic<bool> logRefused{false};

    // Library calls hold the gate shared; Stop() takes it exclusively once,
    // after which `stopping` keeps every worker away from the libraries.
    std::shared_mutex gate;
    std::atomic<bool> stopping{false};
    std::atomic<bool> stopped{false};
    std::mutex aliveMutex;
    std::condition_variable aliveChanged;
    int alive = 0;  // threads not yet ended

    template <typename Call>
    bool CallLibrary(Call&& call)
    {
        std::shared_lock hold(gate);
        if (stopping)
            return false;
        call();
        return true;
    }

    void Append(const std::string& line)
    {
        const LogOutcome outcome = WriteLogRecord(logPath, line, sleeper);
        if (outcome != LogOutcome::kWritten)
            ++lostLines;
        if (outcome == LogOutcome::kRefused)
            logRefused = true;
    }

    void Ended()
    {
        std::lock_guard lock(aliveMutex);
        --alive;
        aliveChanged.notify_all();
    }
};

namespace {

// What a worker's upgrade came to: the log's text after the IP, and whether
// the device took the image (and, for a ROM, restarted).
struct Outcome {
    std::string text;
    bool tookImage = false;
};

// A device's line in the upgrade log.
std::string LogLine(const UpgradeJob& job, const std::string& text)
{
    return std::string(job.ip) + " " + text + "\n";
}

// The device's turn on the lock: start, poll, restart on success. The line
// is written after the lock is given back, so a slow log never holds the
// next device.
Outcome RomUpgradeTurn(UpgradeWorkers::Shared& s, const UpgradeJob& job)
{
    Outcome outcome;
    std::string& result = outcome.text;
    std::lock_guard turn(s.upgradeLock);
    const bool started = s.CallLibrary([&] {
        s.netClient.RomUpgradeStart(job.serverName, job.ip, job.userName, job.password,
                                    int(job.dataPort), job.filePath);
    });
    if (!started)  // the program ends before this device's turn came
        result = FindRomState(TELAV_ROM_NONE)->text;
    while (started) {
        s.sleeper.SleepFor(kPollPeriod);
        int state = TELAV_ROM_RUNNING;
        if (!s.CallLibrary([&] { state = s.netClient.RomUpgradeState(); })) {
            // The library was released under the upgrade.
            result = FindRomState(TELAV_ROM_SEND_FAILED)->text;
            break;
        }
        if (const RomState* row = FindRomState(state)) {
            result = row->text;
            if (row->restartFailedText) {
                int restarted = 0;
                s.CallLibrary([&] { restarted = s.discovery.Restart(job.mac, 0); });
                if (!restarted)
                    result = row->restartFailedText;
                outcome.tookImage = restarted != 0;
            }
        }
        // An unknown state keeps the text of the poll before it.
        if (state != TELAV_ROM_RUNNING)
            break;
    }
    return outcome;
}

std::string ItmText(int code)
{
    return code == 0 ? "Upgrade ITM successful" : "Upgrade ITM fail:" + std::to_string(code);
}

bool EventSignalled(int event)
{
    pollfd ready{event, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1)
        return false;
    uint64_t count = 0;
    return ::read(event, &count, sizeof count) == sizeof count;  // consumes it
}

Outcome ItmUpgrade(UpgradeWorkers::Shared& s, const UpgradeJob& job)
{
    int code = TELAV_ROM_LINK_FAILED;
    const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (event >= 0) {
        int handle = 0;
        const bool started = s.CallLibrary([&] {
            handle = s.netClient.ItmUpgradeStart(job.ip, job.userName, job.password, job.filePath,
                                                 event, int(job.dataPort), 0);
        });
        bool signalled = false;
        code = TELAV_ROM_SEND_FAILED;  // what a release under the upgrade reports
        while (started) {
            s.sleeper.SleepFor(kPollPeriod);
            if ((signalled = EventSignalled(event)))
                break;
            if (s.stopping)
                break;
        }
        if (signalled)
            s.CallLibrary([&] { code = s.netClient.ItmUpgradeResult(handle); });
        // The library signals the event once; until it has, the descriptor
        // stays open so the signal can never reach a reused number.
        if (signalled || !started)
            ::close(event);
    }
    return {ItmText(code), code == TELAV_ROM_DONE};
}

// What a device said its version is: the web version for a ROM batch, the
// program version for an ITM batch.
struct VersionRead {
    bool answered = false;
    std::string version;
    bool refused = false;  // the device refused the question
};

template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

VersionRead ReadVersion(UpgradeWorkers::Shared& s, const UpgradeJob& job, UpgradeKind kind)
{
    VersionRead read;
    s.CallLibrary([&] {
        if (kind == UpgradeKind::kRom) {
            WebVersionRecord web{};
            read.answered = s.netClient.GetWebVersion(job.serverName, job.ip, job.userName,
                                                      job.password, &web, job.dataPort) != 0;
            read.version = FieldText(web.webVersion);
        } else {
            VersionRecord version{};
            read.answered = s.netClient.GetVersion(job.serverName, job.ip, job.userName,
                                                   job.password, &version, job.dataPort) != 0;
            read.version = FieldText(version.programVersion);
        }
        read.refused = !read.answered && s.netClient.LastError() == TELAV_ROM_START_FAILED;
    });
    if (!read.answered)
        read.version.clear();
    return read;
}

using Result = UpgradeReport::Result;

// Asks the device for its version until it runs the image's, it is seen to
// run another after the image took effect, or the bound passes. A ROM image
// takes effect at the restart: until the device has been away once, the old
// version only means the restart has not begun. A device that went away and
// never answered again is unknown, not failed.
void Confirm(UpgradeWorkers::Shared& s, const UpgradeJob& job, UpgradeKind kind,
             const std::string& image, UpgradeReport::Line& line)
{
    bool wasAway = kind == UpgradeKind::kItm;
    const Clock::TimePoint deadline = s.clock.Now() + UpgradeWorkers::kConfirmBound;
    for (bool first = true; first || s.clock.Now() < deadline; first = false) {
        if (!first)
            s.sleeper.SleepFor(UpgradeWorkers::kConfirmPeriod);
        if (s.stopping) {
            line.versionAfter.clear();
            line.reason = "the program ended before the device answered";
            return;
        }
        const VersionRead now = ReadVersion(s, job, kind);
        line.versionAfter = now.version;
        if (!now.answered) {
            wasAway = true;
            continue;
        }
        if (now.version == image) {
            line.result = Result::kConfirmed;
            return;
        }
        if (wasAway) {
            line.result = Result::kFailed;
            line.reason = "runs " + now.version + ", not the image's " + image;
            return;
        }
    }
    const std::string bound = std::to_string(UpgradeWorkers::kConfirmBound.count()) + " s";
    if (wasAway) {
        line.reason = "did not answer within " + bound;
    } else {
        line.result = Result::kFailed;
        line.reason = "still runs " + line.versionAfter + " after " + bound;
    }
}

// A line in the log and the report for a device the batch leaves alone.
void Skip(UpgradeWorkers::Shared& s, const UpgradeJob& job, UpgradeReport& report,
          UpgradeReport::Line& line, const std::string& reason)
{
    s.Append(LogLine(job, reason + ", not upgraded"));
    --s.runningUpgrades;
    line.result = Result::kSkipped;
    line.reason = reason;
    line.ended = QDateTime::currentDateTime();
    report.Add(line);
}

void Worker(UpgradeWorkers::Shared& s, const UpgradeJob& job, UpgradeKind kind,
            UpgradeReport* report)
{
    UpgradeReport::Line line;
    line.device = UpgradeReport::DeviceOf(job);
    line.started = QDateTime::currentDateTime();
    const std::string image = report ? report->ImageVersion() : std::string();
    if (!image.empty() && !s.stopping) {
        const VersionRead before = ReadVersion(s, job, kind);
        line.versionBefore = before.version;
        if (before.answered && before.version == image)
            return Skip(s, job, *report, line, "already runs " + image);
        if (kind == UpgradeKind::kRom && before.refused)
            return Skip(s, job, *report, line, "has no web page: takes no ROM image");
    }
    const Outcome outcome = kind == UpgradeKind::kRom ? RomUpgradeTurn(s, job) : ItmUpgrade(s, job);
    s.Append(LogLine(job, outcome.text));
    --s.runningUpgrades;
    if (!report)
        return;
    if (!outcome.tookImage) {
        line.result = Result::kFailed;
        line.reason = outcome.text;
    } else if (image.empty()) {
        line.reason = "the image names no version to confirm";
    } else {
        Confirm(s, job, kind, image, line);
    }
    line.ended = QDateTime::currentDateTime();
    report->Add(line, &job);
}

enum class Counted { kNotYet, kAlready };

// Starts a worker on its own copy of `job` and returns once it holds it.
bool StartWorker(const std::shared_ptr<UpgradeWorkers::Shared>& shared, const UpgradeJob& job,
                 UpgradeWorkers::Kind kind, Counted counted,
                 const std::shared_ptr<UpgradeReport>& report)
{
    {
        std::lock_guard lock(shared->aliveMutex);
        ++shared->alive;
    }
    std::promise<void> holding;
    std::future<void> held = holding.get_future();
    try {
        // The thread keeps the shared state alive: it may outlive the
        // workers' owner at the end of the program.
        std::thread([shared, &job, &holding, kind, counted, report] {
            if (counted == Counted::kNotYet)
                ++shared->runningUpgrades;
            const UpgradeJob own = job;
            holding.set_value();  // from here on `job` and `holding` are the caller's again
            Worker(*shared, own, kind, report.get());
            shared->Ended();
        }).detach();
    } catch (const std::system_error&) {
        shared->Ended();
        return false;
    }
    held.wait();
    return true;
}

// The report's line for a device the batch did nothing with.
UpgradeReport::Line UntouchedLine(UpgradeReport::Device device, Result result, std::string reason)
{
    UpgradeReport::Line line;
    line.device = std::move(device);
    line.result = result;
    line.reason = std::move(reason);
    line.started = line.ended = QDateTime::currentDateTime();
    return line;
}

// A report line for a device that got no worker.
void ReportUnstarted(UpgradeReport* report, const UpgradeJob& job, Result result,
                     const std::string& reason)
{
    if (report)
        report->Add(UntouchedLine(UpgradeReport::DeviceOf(job), result, reason), &job);
}

// One row of a batch walk. Once the program is ending no worker starts: the
// remaining devices get, here, the line a worker refused the libraries
// would write, so no thread outlives the end for it.
void WalkStep(const std::shared_ptr<UpgradeWorkers::Shared>& shared,
              const UpgradeWorkers::BatchStep& step, UpgradeWorkers::Kind kind,
              std::chrono::milliseconds gap, const std::shared_ptr<UpgradeReport>& report)
{
    if (const auto* line = std::get_if<std::string>(&step)) {
        shared->Append(*line);
        return;
    }
    if (const auto* skipped = std::get_if<UpgradeWorkers::SkippedRow>(&step)) {
        shared->Append(skipped->line);
        if (report)
            report->Add(UntouchedLine(skipped->device, Result::kSkipped, skipped->reason));
        return;
    }
    const UpgradeJob& job = std::get<UpgradeJob>(step);
    if (shared->stopping) {
        shared->Append(kind == UpgradeWorkers::Kind::kRom
                           ? LogLine(job, FindRomState(TELAV_ROM_NONE)->text)
                           : LogLine(job, ItmText(TELAV_ROM_SEND_FAILED)));
        --shared->runningUpgrades;
        ReportUnstarted(report.get(), job, Result::kUnknown,
                        "the program ended before its upgrade started");
        return;
    }
    if (!StartWorker(shared, job, kind, Counted::kAlready, report)) {
        // No thread for this device: its line says so instead of a result.
        shared->Append(LogLine(job, "Status:Start upgrade failed!"));
        --shared->runningUpgrades;
        ReportUnstarted(report.get(), job, Result::kFailed, "no thread could be started");
        return;
    }
    if (gap.count() > 0)
        shared->sleeper.SleepFor(gap);
}

}  // namespace

UpgradeWorkers::UpgradeWorkers(DiscoveryApi& discovery, NetClientApi& netClient,
                               std::string logPath, Sleeper& sleeper, const Clock& clock)
    : shared_(std::make_shared<Shared>(discovery, netClient, std::move(logPath), sleeper, clock))
{
}

UpgradeWorkers::~UpgradeWorkers()
{
    Stop();
}

bool UpgradeWorkers::Start(const UpgradeJob& job, Kind kind)
{
    return StartWorker(shared_, job, kind, Counted::kNotYet, nullptr);
}

void UpgradeWorkers::StartBatch(std::vector<BatchStep> steps, Kind kind,
                                std::chrono::milliseconds gap,
                                std::shared_ptr<UpgradeReport> report)
{
    Shared& s = *shared_;
    for (const BatchStep& step : steps)
        s.runningUpgrades += std::holds_alternative<UpgradeJob>(step) ? 1 : 0;
    ++s.startersRunning;
    // The walker is counted alive too, so the end of the program waits for
    // it as for a worker.
    {
        std::lock_guard lock(s.aliveMutex);
        ++s.alive;
    }
    // Shared, so the rows are still here should no thread be had.
    auto rows = std::make_shared<const std::vector<BatchStep>>(std::move(steps));
    auto walk = [shared = shared_, rows, kind, report](std::chrono::milliseconds pause) {
        for (const BatchStep& step : *rows)
            WalkStep(shared, step, kind, pause, report);
        --shared->startersRunning;
        shared->Ended();
    };
    try {
        std::thread(walk, gap).detach();
    } catch (const std::system_error&) {
        walk(std::chrono::milliseconds(0));  // the rows still get their lines, here
    }
}

bool UpgradeWorkers::Starting() const
{
    return shared_->startersRunning > 0;
}

int UpgradeWorkers::Running() const
{
    return shared_->runningUpgrades;
}

UpgradeWorkers::LostLines UpgradeWorkers::TakeLostLines()
{
    return {shared_->lostLines.exchange(0), shared_->logRefused.exchange(false)};
}

void UpgradeWorkers::RefuseLibraryCalls()
{
    // Under the gate: a worker that has just passed its check finishes that
    // call before this returns, and none starts another.
    std::unique_lock closed(shared_->gate);
    shared_->stopping = true;
}

void UpgradeWorkers::Stop()
{
    Shared& s = *shared_;
    if (s.stopped.exchange(true))
        return;
    s.stopping = true;
    {
        std::unique_lock lock(s.aliveMutex);
        s.aliveChanged.wait_for(lock, kStopBound, [&] { return s.alive == 0; });
    }
    // Waits for a library call still under way; none starts after it.
    std::unique_lock closed(s.gate);
}

}  // namespace vistrek
