// The batch upgrade as the main window sees it: the workers, the progress
// timer (timer 5) and its step, and whether a batch is being watched. It
// reaches the window only through its signals.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "UpgradeWorkers.h"

class QWidget;

namespace vistrek {

class Clock;
class Prompts;
class Sleeper;

class UpgradeBatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressPeriodMs = 1000;

    // `owner` only parents the message about lost log lines.
    UpgradeBatch(DiscoveryApi& discovery, NetClientApi& netClient, std::string logPath,
                 Sleeper& sleeper, const Clock& clock, Prompts& prompts, QWidget* owner,
                 QObject* parent = nullptr);

    UpgradeWorkers& Workers() { return workers_; }
    const std::string& LogPath() const { return logPath_; }

    bool UpgradeInProgress() const { return upgradeInProgress_; }
    QTimer& ProgressTimer() { return progressTimer_; }

    // Servers of a batch start this far apart, so their first transfers do
    // not all meet.
    static constexpr std::chrono::milliseconds kStartGap{100};

    // Starts the progress timer for a batch that is about to start workers.
    void WatchProgress();
    // Hands a batch's rows to the workers, which walk them off the window's
    // thread; with a server among them the batch is watched and the buttons
    // that could start another one are locked at once. The batch's report
    // goes beside the log; `imageVersion` (from the image's header, empty
    // when unknown) lets devices already on it be skipped and the others be
    // confirmed.
    void Start(std::vector<UpgradeWorkers::BatchStep> steps, UpgradeWorkers::Kind kind,
               std::string filePath = {}, std::string imageVersion = {});
    // Runs the last batch again for its devices that failed or stayed
    // unknown, with the same file and account; the file's header is read
    // again, as it is what will be sent. Returns how many devices that is.
    int RetryFailed();
    // True while a device of the last batch has no report line yet.
    bool Reporting() const { return report_ && !report_->Complete(); }
    // How many devices RetryFailed would take.
    int RetryCount() const;
    // The last batch's report, or null before the first batch.
    std::shared_ptr<const UpgradeReport> LastReport() const { return report_; }
    // A worker of the batch has started: the batch is watched, and the
    // buttons that could start another one are locked.
    void WorkerStarted();
    // One tick of the progress timer.
    void ProgressStep();
    // One tick of the report's watch: progress and counts, then the report's
    // last word once every device has its line.
    void ReportStep();
    QTimer& ReportTimer() { return reportTimer_; }

signals:
    void statusChanged(const QString& text);
    void upgradeButtonsEnabled(bool enable);
    // The report's counts, for beside the status line.
    void summaryChanged(const QString& text);
    // Devices with their report line, of the batch's devices; hidden when
    // `total` is 0.
    void progressChanged(int done, int total);

private:
    std::string logPath_;
    Prompts& prompts_;
    QWidget* owner_;
    UpgradeWorkers workers_;
    bool upgradeInProgress_ = false;
    QTimer progressTimer_;
    std::shared_ptr<UpgradeReport> report_;
    QTimer reportTimer_;
};

}  // namespace vistrek
