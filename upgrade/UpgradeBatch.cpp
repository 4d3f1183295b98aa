/*
 * Drives a batch upgrade from the window's thread with two one-second timers. Start builds a fresh
 * report beside the log, hands the steps to the workers and starts the report timer. ReportStep
 * turns the report's tally into progress and summary signals until every device has its line, then
 * stops that timer. The progress timer, started by WatchProgress, counts running workers and, once
 * none is running or starting, unlocks the buttons and warns about result lines that missed the
 * log. RetryFailed sends the report's retry jobs back through Start.
 */
#include "UpgradeBatch.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

#include "FirmwareImage.h"
#include "Prompts.h"

namespace vistrek {

UpgradeBatch::UpgradeBatch(DiscoveryApi& discovery, NetClientApi& netClient, std::string logPath,
                           Sleeper& sleeper, const Clock& clock, Prompts& prompts, QWidget* owner,
                           QObject* parent)
    : QObject(parent),
      logPath_(logPath),
      prompts_(prompts),
      owner_(owner),
      workers_(discovery, netClient, std::move(logPath), sleeper, clock)
{
    progressTimer_.setInterval(kProgressPeriodMs);
    connect(&progressTimer_, &QTimer::timeout, this, &UpgradeBatch::ProgressStep);
    reportTimer_.setInterval(kProgressPeriodMs);
    connect(&reportTimer_, &QTimer::timeout, this, &UpgradeBatch::ReportStep);
}

void UpgradeBatch::WatchProgress()
{
    progressTimer_.start();
}

void UpgradeBatch::Start(std::vector<UpgradeWorkers::BatchStep> steps, UpgradeWorkers::Kind kind,
                         std::string filePath, std::string imageVersion)
{
    // Only UpgradeJob steps start workers. A batch made only of decoders and duplicate rows never
    // calls WorkerStarted, so the buttons stay enabled and ProgressStep does nothing.
    const bool anyServer = std::any_of(steps.begin(), steps.end(), [](const auto& step) {
        return std::holds_alternative<UpgradeJob>(step);
    });
    // Every step except a plain string line (a repeated device) counts as a device with a report
    // line. Three servers, one decoder and one repeat give 4.
    const int devices = int(std::count_if(steps.begin(), steps.end(), [](const auto& step) {
        return !std::holds_alternative<std::string>(step);
    }));
    // Each batch replaces report_ with a new report named from the current time. A caller still
    // holding the old report through LastReport keeps it alive.
    report_ = std::make_shared<UpgradeReport>(
        UpgradeReport::PathBeside(logPath_, QDateTime::currentDateTime()), devices, kind,
        std::move(imageVersion), std::move(filePath));
    workers_.StartBatch(std::move(steps), kind, kStartGap, report_);
    if (anyServer)
        WorkerStarted();
    // This first tick shows "0 of N" at once rather than a second later.
    ReportStep();
    reportTimer_.start();
}

int UpgradeBatch::RetryCount() const
{
    return report_ ? report_->RetryJobCount() : 0;
}

int UpgradeBatch::RetryFailed()
{
    if (!report_)
        return 0;
    const std::vector<UpgradeJob> jobs = report_->RetryJobs();
    if (jobs.empty())
        return 0;
    const UpgradeWorkers::Kind kind = report_->Kind();
    const std::string filePath = report_->FilePath();
    // When the header no longer reads, the version goes empty (unknown), so no device is skipped
    // as already on it.
    const std::optional<ImageHeader> header = ReadImageHeader(filePath);
    WatchProgress();
    Start(std::vector<UpgradeWorkers::BatchStep>(jobs.begin(), jobs.end()), kind, filePath,
          header ? header->version : std::string());
    return int(jobs.size());
}

void UpgradeBatch::ReportStep()
{
    if (!report_)
        return;
    const UpgradeReport::Counts counts = report_->Tally();
    const QString tally = tr("%1 confirmed, %2 failed, %3 unknown, %4 skipped")
                              .arg(counts.confirmed)
                              .arg(counts.failed)
                              .arg(counts.unknown)
                              .arg(counts.skipped);
    if (!report_->Complete()) {
        // Done counts against Expected; for the example of 4 devices, 1 finished gives (1, 4).
        emit progressChanged(counts.Done(), report_->Expected());
        emit summaryChanged(tr("Upgrade: %1 of %2 devices done (%3)")
                                .arg(counts.Done())
                                .arg(report_->Expected())
                                .arg(tally));
        return;
    }
    reportTimer_.stop();
    // (0, 0) hides the progress display.
    emit progressChanged(0, 0);
    const std::string failure = report_->WriteFailure();
    const QString where = QFileInfo(QString::fromStdString(report_->Path())).fileName();
    // An empty WriteFailure means the report was written; otherwise the reason joins the file
    // name.
    emit summaryChanged(failure.empty() ? tr("Upgrade report: %1 (%2)").arg(tally, where)
                                        : tr("Upgrade report: %1 (not written to %2: %3)")
                                              .arg(tally, where, QString::fromStdString(failure)));
}

void UpgradeBatch::WorkerStarted()
{
    upgradeInProgress_ = true;
    emit upgradeButtonsEnabled(false);
}

void UpgradeBatch::ProgressStep()
{
    // Ticks before any server worker has started do nothing, and the timer keeps running.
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
