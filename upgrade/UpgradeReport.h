// The report of one batch, written beside the upgrade log: one CSV line per
// device with its version before and after and what became of it. The
// upgrade log's lines stay as they are; this says whether the device really
// runs the new version. Lines are written as devices finish, from the
// batch's own threads, so a batch cut short still leaves what it found.
#pragma once

#include <QDateTime>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "UpgradeJob.h"

namespace vistrek {

class UpgradeReport {
public:
    enum class Result {
        kConfirmed,  // it answered with the image's version
        kFailed,     // the upgrade failed, or it came back on another version
        kUnknown,    // it did not come back within the bound
        kSkipped,    // nothing was sent: already on the version, a decoder, ...
    };
    struct Device {
        std::string ip;
        std::array<std::uint8_t, 6> mac{};
        std::string name;
    };
    struct Line {
        Device device;
        std::string versionBefore;
        std::string versionAfter;
        Result result = Result::kUnknown;
        std::string reason;
        QDateTime started;
        QDateTime ended;
    };
    struct Counts {
        int confirmed = 0;
        int failed = 0;
        int unknown = 0;
        int skipped = 0;
        int Done() const { return confirmed + failed + unknown + skipped; }
    };

    // A report of `devices` lines at `path`; `imageVersion` is empty when the
    // image's header could not be read, and then nothing can be confirmed.
    UpgradeReport(std::string path, int devices, UpgradeKind kind, std::string imageVersion,
                  std::string filePath);
    ~UpgradeReport();
    UpgradeReport(const UpgradeReport&) = delete;
    UpgradeReport& operator=(const UpgradeReport&) = delete;

    // "update-report-YYYYMMDD-HHMMSS.csv" in the log's folder.
    static std::string PathBeside(const std::string& logPath, const QDateTime& now);

    // Adds a device's line and writes it; the file is made with the first
    // line, never over an existing file or through a link. `job` is kept for
    // a retry when the device failed or stayed unknown. Any thread.
    void Add(const Line& line, const UpgradeJob* job = nullptr);

    Counts Tally() const;
    int Expected() const { return expected_; }
    bool Complete() const { return Tally().Done() >= expected_; }
    // The jobs of the devices that failed or stayed unknown, and how many.
    std::vector<UpgradeJob> RetryJobs() const;
    int RetryJobCount() const;
    // Empty while every line reached the file; otherwise why not.
    std::string WriteFailure() const;

    // Where the lines go: another name when the first was taken.
    std::string Path() const;
    UpgradeKind Kind() const { return kind_; }
    const std::string& ImageVersion() const { return imageVersion_; }
    const std::string& FilePath() const { return filePath_; }

    static const char* ResultText(Result result);
    static Device DeviceOf(const UpgradeJob& job);
    static Device DeviceOf(const DeviceRecord& record);

private:
    bool OpenLocked();
    void WriteLocked(const std::string& text);

    std::string path_;
    const int expected_;
    const UpgradeKind kind_;
    const std::string imageVersion_;
    const std::string filePath_;

    mutable std::mutex mutex_;
    int fd_ = -1;
    std::string writeFailure_;
    Counts counts_;
    std::vector<UpgradeJob> retryJobs_;
};

}  // namespace vistrek
