#include "UpgradeBatch.h"

#include <algorithm>

#include "Prompts.h"

namespace vistrek {

UpgradeBatch::UpgradeBatch(DiscoveryApi& discovery, NetClientApi& netClient, std::string logPath,
                           Sleeper& sleeper, Prompts& prompts, QWidget* owner, QObject* parent)
    : QObject(parent),
      logPath_(logPath),
      prompts_(prompts),
      owner_(owner),
      workers_(discovery, netClient, std::move(logPath), sleeper)
{
    progressTimer_.setInterval(kProgressPeriodMs);
    connect(&progressTimer_, &QTimer::timeout, this, &UpgradeBatch::ProgressStep);
}

void UpgradeBatch::WatchProgress()
{
    progressTimer_.start();
}

void UpgradeBatch::Start(std::vector<UpgradeWorkers::BatchStep> steps, UpgradeWorkers::Kind kind)
{
    const bool anyServer = std::any_of(steps.begin(), steps.end(), [](const auto& step) {
        return std::holds_alternative<UpgradeJob>(step);
    });
    workers_.StartBatch(std::move(steps), kind, kStartGap);
    if (anyServer)
        WorkerStarted();
}

void UpgradeBatch::WorkerStarted()
{
    upgradeInProgress_ = true;
    emit upgradeButtonsEnabled(false);
}

void UpgradeBatch::ProgressStep()
{
    if (!upgradeInProgress_)
        return;
    const int running = workers_.Running();
    if (running > 0) {
        emit statusChanged(tr("Status：Upgrading，there have %1 more").arg(running));
        return;
    }
    // The last lines of a walk (decoders after the last server) are not in
    // the log yet; the batch is done once they are.
    if (workers_.Starting())
        return;
    upgradeInProgress_ = false;
    emit statusChanged(tr("Status：All upgrade done"));
    emit upgradeButtonsEnabled(true);
    progressTimer_.stop();
    // Every result belongs in the log; say so when some could not get there.
    const UpgradeWorkers::LostLines taken = workers_.TakeLostLines();
    const int lost = taken.count;
    if (lost == 0)
        return;
    const QString log = QString::fromStdString(logPath_);
    const QString why =
        taken.logRefused ? tr("%1 is not a regular file of its own (a link or something else "
                              "stands there), so nothing was written through it: %2 upgrade "
                              "result line(s) were printed on the standard error output instead.")
                               .arg(log)
                               .arg(lost)
                         : tr("%1 upgrade result line(s) could not be written to the log %2; "
                              "they were printed on the standard error output instead.")
                               .arg(lost)
                               .arg(log);
    prompts_.ShowMessage(owner_, why, Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

}  // namespace vistrek
