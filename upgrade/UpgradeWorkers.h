// The upgrade workers: one thread per server of a batch. ROM workers take
// turns on one lock, because the client library's ROM state names no device;
// ITM workers run side by side. Workers never touch a widget: each reports
// through exactly one line of the upgrade log.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "Clock.h"
#include "UpgradeJob.h"
#include "UpgradeReport.h"

namespace vistrek {

class DiscoveryApi;
class NetClientApi;

class UpgradeWorkers {
public:
    using Kind = UpgradeKind;
    // A row that is not upgraded and is a device of the report (a decoder):
    // its log line, and the report's reason.
    struct SkippedRow {
        std::string line;
        UpgradeReport::Device device;
        std::string reason;
    };
    // One checked row of a batch: a server to upgrade, a device skipped, or
    // a line the log gets alone (a device already in the batch).
    using BatchStep = std::variant<UpgradeJob, SkippedRow, std::string>;

    // `clock` bounds the confirmation; `sleeper` spaces its polls.
    UpgradeWorkers(DiscoveryApi& discovery, NetClientApi& netClient, std::string logPath,
                   Sleeper& sleeper, const Clock& clock = SystemClock::Instance());
    // Stops: see Stop().
    ~UpgradeWorkers();
    UpgradeWorkers(const UpgradeWorkers&) = delete;
    UpgradeWorkers& operator=(const UpgradeWorkers&) = delete;

    // Starts a worker on its own copy of `job`. Returns once the worker holds
    // that copy and counts in runningUpgrades, so the caller may reuse the
    // job at once; false when no thread could be made.
    bool Start(const UpgradeJob& job, Kind kind);

    // Takes a batch's rows in order on a thread of its own, so the window
    // never waits: logs each line, starts each worker, `gap` after each
    // start. Every job counts in runningUpgrades from this call on, so the
    // progress never shows fewer devices than are still to come.
    //
    // With a report, each device also gets its report line: a server whose
    // version already is the image's is not upgraded, a ROM image is not
    // sent to a device without a web page, and after a successful upgrade
    // the version is read back until the device runs the image's version or
    // the confirmation's bound passes.
    void StartBatch(std::vector<BatchStep> steps, Kind kind, std::chrono::milliseconds gap,
                    std::shared_ptr<UpgradeReport> report = nullptr);
    // True while some batch is still walking its rows.
    bool Starting() const;

    // runningUpgrades: workers started and not yet logged.
    int Running() const;

    // How long a device that took its image has to answer with the image's
    // version (by the clock, however long each unanswered question takes),
    // and how often it is asked.
    static constexpr std::chrono::seconds kConfirmBound{300};
    static constexpr std::chrono::milliseconds kConfirmPeriod{1000};

    // Lines that could not be written since the last call, and whether
    // something other than a regular file stood at the log's path (so none
    // was written through it).
    struct LostLines {
        int count = 0;
        bool logRefused = false;
    };
    LostLines TakeLostLines();

    // For the start of the program's exit, before the libraries are released:
    // from now on no worker starts a library call, so none can reach a
    // released library between its calls. Returns at once.
    void RefuseLibraryCalls();

    // For the end of the program, after the libraries have been released
    // (which ends every upgrade in flight): workers still waiting for their
    // turn start nothing, the rest finish, and from the return on no worker
    // calls a library again. Waits a few seconds at most; a worker that is
    // still running then ends on its own and only writes its log line.
    void Stop();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace vistrek
