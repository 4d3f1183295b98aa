// The batch upgrade as the main window sees it: the workers, the progress
// timer (timer 5) and its step, and whether a batch is being watched. It
// reaches the window only through its signals.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "UpgradeWorkers.h"

class QWidget;

namespace vistrek {

class Prompts;
class Sleeper;

class UpgradeBatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressPeriodMs = 1000;

    // `owner` only parents the message about lost log lines.
    UpgradeBatch(DiscoveryApi& discovery, NetClientApi& netClient, std::string logPath,
                 Sleeper& sleeper, Prompts& prompts, QWidget* owner, QObject* parent = nullptr);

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
    // that could start another one are locked at once.
    void Start(std::vector<UpgradeWorkers::BatchStep> steps, UpgradeWorkers::Kind kind);
    // A worker of the batch has started: the batch is watched, and the
    // buttons that could start another one are locked.
    void WorkerStarted();
    // One tick of the progress timer.
    void ProgressStep();

signals:
    void statusChanged(const QString& text);
    void upgradeButtonsEnabled(bool enable);

private:
    std::string logPath_;
    Prompts& prompts_;
    QWidget* owner_;
    UpgradeWorkers workers_;
    bool upgradeInProgress_ = false;
    QTimer progressTimer_;
};

}  // namespace vistrek
