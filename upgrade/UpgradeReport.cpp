/*
 * Records one batch's per-device results as CSV lines, keeping counts and the jobs worth retrying.
 * Add updates the tallies under the mutex and then writes the line. The file is created on the
 * first write: OpenLocked picks a fresh name and WriteLocked puts the header before that first
 * line. After a write error the report stops writing, but Add still counts every line. Tally,
 * RetryJobs and WriteFailure read the shared state under the same lock, so any thread may call
 * them.
 */
#include "UpgradeReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "DeviceRecordText.h"
#include "InventoryFormat.h"
#include "UpgradeLog.h"

namespace vistrek {
namespace {

// Column order must match the order of the cells in CsvLine.
constexpr std::string_view kHeader =
    "ip,mac,name,version_before,version_after,result,reason,started,ended\n";
// Another report of the same second gets a number; past this, give up.
constexpr int kNameTries = 100;

QString TimeText(const QDateTime& time)
{
    // An invalid time, such as an unset start, gives an empty cell rather than text.
    return time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate)
                          : QString();
}

std::string CsvLine(const UpgradeReport::Line& line)
{
    const QStringList cells{
        QString::fromStdString(line.device.ip),
        FormatMac(line.device.mac.data()),
        QString::fromUtf8(line.device.name),
        QString::fromUtf8(line.versionBefore),
        QString::fromUtf8(line.versionAfter),
        QString::fromLatin1(UpgradeReport::ResultText(line.result)),
        QString::fromUtf8(line.reason),
        TimeText(line.started),
        TimeText(line.ended),
    };
    QStringList fields;
    for (const QString& cell : cells)
        fields << CsvField(cell);
    return (fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toStdString();
}

}  // namespace

UpgradeReport::UpgradeReport(std::string path, int devices, UpgradeKind kind,
                             std::string imageVersion, std::string filePath)
    : path_(std::move(path)),
      expected_(devices),
      kind_(kind),
      imageVersion_(std::move(imageVersion)),
      filePath_(std::move(filePath))
{
}

UpgradeReport::~UpgradeReport()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string UpgradeReport::Path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

std::string UpgradeReport::PathBeside(const std::string& logPath, const QDateTime& now)
{
    // For a log at "/home/u/update.log" the report goes to "/home/u/update-report-<stamp>.csv";
    // only the folder of the log is used.
    const QString folder = QFileInfo(QString::fromStdString(logPath)).path();
    return (folder + QStringLiteral("/update-report-") +
            now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".csv"))
        .toStdString();
}

const char* UpgradeReport::ResultText(Result result)
{
    switch (result) {
    case Result::kConfirmed:
        return "confirmed";
    case Result::kFailed:
        return "failed";
    case Result::kSkipped:
        return "skipped";
    case Result::kUnknown:
        break;
    }
    // Any value outside the four cases also reads "unknown".
    return "unknown";
}

namespace {

template <std::size_t Ip, std::size_t Name>
UpgradeReport::Device DeviceFrom(const char (&ip)[Ip], const uint8_t* mac, const char (&name)[Name])
{
    UpgradeReport::Device device;
    // strnlen bounds each copy, so a field filled to its size with no terminator stops at the
    // array's end.
    device.ip.assign(ip, strnlen(ip, Ip));
    std::memcpy(device.mac.data(), mac, device.mac.size());
    device.name.assign(name, strnlen(name, Name));
    return device;
}

}  // namespace

UpgradeReport::Device UpgradeReport::DeviceOf(const UpgradeJob& job)
{
    return DeviceFrom(job.ip, job.mac, job.serverName);
}

UpgradeReport::Device UpgradeReport::DeviceOf(const DeviceRecord& record)
{
    return DeviceFrom(record.ip, record.mac, record.serverName);
}

void UpgradeReport::Add(const Line& line, const UpgradeJob* job)
{
    std::lock_guard lock(mutex_);
    switch (line.result) {
    case Result::kConfirmed:
        ++counts_.confirmed;
        break;
    case Result::kFailed:
        ++counts_.failed;
        break;
    case Result::kUnknown:
        ++counts_.unknown;
        break;
    case Result::kSkipped:
        ++counts_.skipped;
        break;
    }
    // Only failed or unknown devices that came with a job are kept for a retry; skipped and
    // confirmed ones, and lines added without a job, are not.
    if (job && (line.result == Result::kFailed || line.result == Result::kUnknown))
        retryJobs_.push_back(*job);
    // The counts above are already updated, so a line that cannot reach the file is still tallied.
    WriteLocked(CsvLine(line));
}

bool UpgradeReport::OpenLocked()
{
    if (fd_ >= 0)
        return true;
    // Once a write has failed, no new file is tried: the remaining lines are dropped from the file
    // but still counted.
    if (!writeFailure_.empty())
        return false;
    // A name of its own: an existing file, or a link planted at the name, is
    // never written through.
    const std::string base = path_.substr(0, path_.size() - 4);  // without ".csv"
    for (int n = 1; n <= kNameTries; ++n) {
        // Strips the last four characters, so for "r.csv" the tries are "r.csv", "r-2.csv", up to
        // "r-100.csv".
        const std::string name = n == 1 ? path_ : base + "-" + std::to_string(n) + ".csv";
        // O_EXCL fails with EEXIST on any existing name, a link included, which moves on to the
        // next number; any other error ends the search.
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ >= 0) {
            // Kept so Path() names the file actually written.
            path_ = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    // After all 100 names are taken, errno is still EEXIST and that is the recorded reason.
    writeFailure_ = std::strerror(errno);
    return false;
}

void UpgradeReport::WriteLocked(const std::string& text)
{
    // Checked before opening, so the header goes only into the first write of the file.
    const bool fresh = fd_ < 0;
    if (!OpenLocked())
        return;
    std::size_t done = 0;
    if (!WriteFrom(fd_, fresh ? std::string(kHeader) + text : text, done)) {
        // With writeFailure_ set and fd_ back to -1, OpenLocked refuses every later line.
        writeFailure_ = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
    }
}

UpgradeReport::Counts UpgradeReport::Tally() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

std::vector<UpgradeJob> UpgradeReport::RetryJobs() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so later Adds never change the caller's vector.
    return retryJobs_;
}

int UpgradeReport::RetryJobCount() const
{
    std::lock_guard lock(mutex_);
    return int(retryJobs_.size());
}

std::string UpgradeReport::WriteFailure() const
{
    std::lock_guard lock(mutex_);
    return writeFailure_;
}

}  // namespace vistrek
