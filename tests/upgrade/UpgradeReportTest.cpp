// What a batch learns about each device: the image's header, the version
// before and after, the report's lines and the retry. Recording libraries and
// a manual clock: a device that never comes back costs no real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <deque>

#include "DeviceRowsAndLog.h"
#include "FirmwareImage.h"
#include "InventoryFormat.h"
#include "ManualClock.h"
#include "ProcessEventsUntil.h"
#include "RecordingLibraries.h"
#include "ScriptedPrompts.h"
#include "UpgradeBatch.h"
#include "UpgradeLog.h"
#include "UpgradeReport.h"

namespace vistrek::testing {
namespace {

using Result = UpgradeReport::Result;

// An image header as the firmware tools write it; the payload is not read.
QByteArray ImageBytes(int kind, const QByteArray& version, const char* magic = "VTFW")
{
    // Layout: 80 zero bytes, the 4-byte magic at offset 0, kind at 4, a 1 at 5, and the version at
    // 16. A shorter version is followed by zeros. A 32-byte version fills bytes 16 to 47 with no
    // terminator, which is the "full-field" case.
    QByteArray bytes(80, '\0');
    std::memcpy(bytes.data(), magic, 4);
    bytes[4] = char(kind);
    bytes[5] = 1;
    // min caps the copy at 32 bytes, so a longer version is cut to fit the field.
    std::memcpy(bytes.data() + 16, version.constData(), std::min<qsizetype>(version.size(), 32));
    return bytes;
}

// EXPECT rather than ASSERT: a failed open records the failure and still returns the path, so the
// case goes on and fails on its own check. Each case's name doubles as its file name.
QString WriteFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(ImageHeaderRead, KnowsTheKindAndVersionOfARealImageOnly)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool read;
        ImageHeader::Kind kind;
        std::string version;
    };
    const Case cases[] = {
        {"rom", ImageBytes(1, "WEB2.0"), true, ImageHeader::Kind::kRom, "WEB2.0"},
        {"itm", ImageBytes(2, "V2.0.0") + QByteArray(4096, 'x'), true, ImageHeader::Kind::kItm,
         "V2.0.0"},
        {"full-field", ImageBytes(2, QByteArray(32, 'v')), true, ImageHeader::Kind::kItm,
         std::string(32, 'v')},
        {"other-magic", ImageBytes(1, "WEB2.0", "MZ\x90\x00"), false, {}, {}},
        {"other-kind", ImageBytes(3, "WEB2.0"), false, {}, {}},
        {"no-version", ImageBytes(1, ""), false, {}, {}},
        {"control-bytes", ImageBytes(1, "WEB\n2.0"), false, {}, {}},
        {"short", ImageBytes(1, "WEB2.0").left(79), false, {}, {}},
    };
    // ASSERT stops the loop at the first case whose read or refusal is wrong. The kind and version
    // are compared only for headers that were read; for example, the 79-byte "short" case is one
    // byte too small for the 80-byte header and must be refused.
    for (const Case& c : cases) {
        const std::optional<ImageHeader> header =
            ReadImageHeader(WriteFile(folder, c.name, c.bytes).toStdString());
        ASSERT_EQ(header.has_value(), c.read) << c.name;
        if (header) {
            EXPECT_EQ(header->kind, c.kind) << c.name;
            EXPECT_EQ(header->version, c.version) << c.name;
        }
    }
    // A plain blocking open of a FIFO for reading waits until a writer appears. This check
    // therefore returns only if the reader refuses such a file or opens it without blocking.
    const std::string fifo = folder.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadImageHeader(fifo)) << "a FIFO is never waited on";
    EXPECT_FALSE(ReadImageHeader(folder.filePath("missing").toStdString()));
}

// The report's lines, header first, as written.
QStringList FileLines(const std::string& path)
{
    // Unlike LogLines, Qt::SkipEmptyParts drops every empty line, both inside the file and after
    // the final newline, so the count covers non-empty rows only.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

UpgradeJob JobAt(int n)
{
    // The record is zero-filled first, so every text field ends in a NUL and the first five MAC
    // bytes are zero. This gives 00-00-00-00-00-0n in the report. Every n gets the same port,
    // 8000.
    DeviceRecord record{};
    std::snprintf(record.ip, sizeof record.ip, "10.0.0.%d", n);
    std::snprintf(record.serverName, sizeof record.serverName, "dev%d", n);
    record.mac[5] = uint8_t(n);
    record.dataPort = 8000;
    return MakeUpgradeJob(record, "/fw/image", "admin", "secret");
}

UpgradeReport::Line LineOf(const UpgradeJob& job, Result result)
{
    UpgradeReport::Line line;
    line.device = UpgradeReport::DeviceOf(job);
    line.result = result;
    return line;
}

TEST(UpgradeReportFile, CountsEachResultAndKeepsOnlyFailuresForTheRetry)
{
    QTemporaryDir folder;
    UpgradeReport report(folder.filePath("r.csv").toStdString(), 4, UpgradeKind::kItm, "V2",
                         "/fw/app.itm");
    const Result results[] = {Result::kConfirmed, Result::kFailed, Result::kUnknown,
                              Result::kSkipped};
    for (int n = 0; n < 4; ++n) {
        EXPECT_FALSE(report.Complete());
        const UpgradeJob job = JobAt(n + 1);
        // The job is handed over with its line so the report can give it back from RetryJobs.
        report.Add(LineOf(job, results[n]), &job);
    }
    EXPECT_TRUE(report.Complete());
    const UpgradeReport::Counts counts = report.Tally();
    EXPECT_EQ(std::vector<int>({counts.confirmed, counts.failed, counts.unknown, counts.skipped}),
              std::vector<int>({1, 1, 1, 1}));
    std::vector<std::string> retried;
    for (const UpgradeJob& job : report.RetryJobs())
        retried.emplace_back(job.ip);
    EXPECT_EQ(retried, (std::vector<std::string>{"10.0.0.2", "10.0.0.3"}));
    const QStringList lines = FileLines(report.Path());
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "ip,mac,name,version_before,version_after,result,reason,started,ended");
    EXPECT_TRUE(lines[2].startsWith("10.0.0.2,00-00-00-00-00-02,dev2,,,failed,"))
        << lines[2].toStdString();
}

TEST(UpgradeReportFile, NeverWritesThroughALinkOrOverAnotherFileAndDefusesDeviceTexts)
{
    QTemporaryDir folder;
    const QString victim = WriteFile(folder, "victim", "keep");
    const std::string path = folder.filePath("r.csv").toStdString();
    ASSERT_EQ(::symlink(victim.toLocal8Bit().constData(), path.c_str()), 0);
    WriteFile(folder, "r-2.csv", "someone else's");
    UpgradeReport report(path, 1, UpgradeKind::kRom, "W2", "/fw/web.rom");
    UpgradeReport::Line line = LineOf(JobAt(1), Result::kFailed);
    line.device.name = "=HYPERLINK(\"x\")";
    line.reason = "runs 1,2, not the image's W2";
    report.Add(line);

    EXPECT_EQ(report.Path(), folder.filePath("r-3.csv").toStdString());
    EXPECT_EQ(FileLines(victim.toStdString()), QStringList{"keep"});
    EXPECT_EQ(FileLines(folder.filePath("r-2.csv").toStdString()), QStringList{"someone else's"});
    const QStringList lines = FileLines(report.Path());
    ASSERT_EQ(lines.size(), 2);
    // The expected field gets a leading apostrophe, the whole field is put in quotes, and each
    // inner quote is doubled: =HYPERLINK("x") becomes "'=HYPERLINK(""x"")".
    EXPECT_TRUE(lines[1].contains(",\"'=HYPERLINK(\"\"x\"\")\",")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(",\"runs 1,2, not the image's W2\",")) << lines[1].toStdString();
    EXPECT_TRUE(report.WriteFailure().empty());
}

// One server through a batch with a report: what its version calls answer,
// what its upgrade ends with, and the line it gets.
struct DeviceCase {
    const char* name;
    UpgradeKind kind;
    std::deque<std::string> versions;  // before, then each read-back; "" fails
    int upgradeEnds;                   // ROM state or ITM result
    int lastError;                     // why a failed version call failed
    // Whether exactly one upgrade start call is expected. For ITM cases it also tells RunOne to
    // signal the device's event.
    bool upgraded;
    Result result;
    // before and after are the expected version fields of the line, with "" where no version was
    // read.
    const char* before;
    const char* after;
    // The expected reason. Expected passes it through CsvField, so it is compared in the same form
    // the report writes it.
    const char* reason;
};

// Both timers are set to 24 hours, so no test waits on either timer's real interval. The single
// device is JobAt(1), at 10.0.0.1.
class ReportedBatch : public ::testing::Test {
protected:
    CallLog calls;
    RecordingDiscovery discovery{calls};
    RecordingNetClient netClient{calls};
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir folder;
    std::string logPath = folder.filePath("update.log").toStdString();
    // batch is declared after the libraries, clock, folder and logPath, so they exist when it is
    // built and are destroyed after it. The one ManualClock fills both clock arguments.
    UpgradeBatch batch{discovery, netClient, logPath, clock, clock, prompts, nullptr};
    const UpgradeJob job = JobAt(1);

    void SetUp() override
    {
        batch.ProgressTimer().setInterval(std::chrono::hours(24));
        batch.ReportTimer().setInterval(std::chrono::hours(24));
        // A fresh, empty update.log for each test means the single-line check on update.log counts
        // from zero.
        CreateEmptyLog(logPath);
    }

    // Runs a batch of the one device and returns its report line.
    QString RunOne(const DeviceCase& c)
    {
        // Versions and the error are scripted per IP. The scripted end is put in as the single ROM
        // state or as the ITM result, depending on the kind.
        netClient.deviceVersions[job.ip] = c.versions;
        netClient.lastError = c.lastError;
        const bool rom = c.kind == UpgradeKind::kRom;
        if (rom)
            netClient.romStates[job.ip] = {c.upgradeEnds};
        else
            netClient.itmResults[job.ip] = c.upgradeEnds;
        // The image version is W2 for ROM and V2 for ITM, matching reasons such as "not the
        // image's W2".
        batch.Start({job}, c.kind, "/fw/image", rom ? "W2" : "V2");
        // The event is signalled only after the start call has been seen, so the device's event
        // has already been recorded when FinishItm runs.
        if (!rom && c.upgraded) {
            EXPECT_TRUE(ProcessEventsUntil([&] { return netClient.ItmStarted() == 1; }));
            netClient.FinishItm(job.ip);
        }
        EXPECT_TRUE(ProcessEventsUntil([&] { return !batch.Reporting(); }));
        // The file should hold the header and one device line. value(1) gives an empty string if
        // the second line is missing, so the caller's comparison fails instead of indexing out of
        // range.
        const QStringList lines = FileLines(batch.LastReport()->Path());
        EXPECT_EQ(lines.size(), 2);
        return lines.value(1);
    }

    // Builds the first seven fields and the comma after reason. The started and ended times are
    // left out, so callers match with startsWith.
    static QString Expected(const DeviceCase& c)
    {
        return QStringList{"10.0.0.1",
                           "00-00-00-00-00-01",
                           "dev1",
                           c.before,
                           c.after,
                           UpgradeReport::ResultText(c.result),
                           CsvField(c.reason)}
                   .join(',') +
               ',';
    }
};

class ReportedDevice : public ReportedBatch, public ::testing::WithParamInterface<DeviceCase> {};

// The start call count is 1 or 0 according to upgraded. RetryCount is compared with a bool, so a
// failed or unknown result must leave exactly one retry and every other result none.
TEST_P(ReportedDevice, GetsTheLineItsAnswersCallFor)
{
    const DeviceCase& c = GetParam();
    const QString line = RunOne(c);
    EXPECT_TRUE(line.startsWith(Expected(c))) << line.toStdString();
    EXPECT_EQ(calls.Count(c.kind == UpgradeKind::kRom ? "TELAV_ClientRomUpgradeStart"
                                                      : "TELAV_ClientItmUpgradeStart"),
              c.upgraded ? 1 : 0);
    EXPECT_EQ(batch.RetryCount(), c.result == Result::kFailed || c.result == Result::kUnknown);
    EXPECT_EQ(LogLines(logPath).size(), 1) << "one update.log line whatever happened";
}

// A device away answers nothing, and each question may wait out the
// library's connect bound: the confirmation ends by the clock, not after a
// count of polls that would take many times its bound.
TEST_F(ReportedBatch, TheConfirmationEndsByTheClockHoweverLongEachQuestionTakes)
{
    // The away case: "W1" answers before the upgrade, "" makes each later version call fail, and
    // the device ends as unknown after the 300 s bound. The name is empty because this case is not
    // a named parameter.
    const DeviceCase away{"",   UpgradeKind::kRom, {"W1", ""}, 0,  0,
                          true, Result::kUnknown,  "W1",       "", "did not answer within 300 s"};
    int questions = 0;
    // Only the first version call is free. Each later call moves the manual clock on 3 s, standing
    // for a call that waits out the connect bound.
    netClient.duringVersionCall = [&] {
        if (++questions > 1)  // the one before the upgrade answers at once
            clock.Advance(std::chrono::seconds(3));
    };
    const QString line = RunOne(away);
    EXPECT_TRUE(line.startsWith(Expected(away))) << line.toStdString();
    // 300 s at 3 s per question and 1 s between them.
    EXPECT_LE(questions, 1 + 300 / 4 + 1);
}

// Short names for two library codes in the table. kRefused appears both as a ROM end state and as
// a last error; kLinkFailed is the error a version call fails with.
constexpr int kRefused = TELAV_ROM_START_FAILED;
constexpr int kLinkFailed = TELAV_ROM_LINK_FAILED;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Confirmation, ReportedDevice,
    ::testing::Values(
        // name, kind, versions, upgrade ends, last error, upgraded, result, before, after, reason
        DeviceCase{"RomConfirmedOnceBackFromItsRestart", UpgradeKind::kRom, {"W1", "W1", "", "", "W2"}, 0, kLinkFailed, true, Result::kConfirmed, "W1", "W2", ""},
        DeviceCase{"RomAnsweredBeforeItsRestartThenNeverBack", UpgradeKind::kRom, {"W1", "W1", ""}, 0, kLinkFailed, true, Result::kUnknown, "W1", "", "did not answer within 300 s"},
        DeviceCase{"RomNeverBack", UpgradeKind::kRom, {"W1", ""}, 0, kLinkFailed, true, Result::kUnknown, "W1", "", "did not answer within 300 s"},
        DeviceCase{"RomBackOnTheOldVersion", UpgradeKind::kRom, {"W1", "W1", "", "W1"}, 0, kLinkFailed, true, Result::kFailed, "W1", "W1", "runs W1, not the image's W2"},
        DeviceCase{"RomNeverRestarted", UpgradeKind::kRom, {"W1"}, 0, 0, true, Result::kFailed, "W1", "W1", "still runs W1 after 300 s"},
        DeviceCase{"RomAlreadyOnTheImage", UpgradeKind::kRom, {"W2"}, 0, 0, false, Result::kSkipped, "W2", "", "already runs W2"},
        DeviceCase{"RomToADeviceWithoutAWebPage", UpgradeKind::kRom, {""}, 0, kRefused, false, Result::kSkipped, "", "", "has no web page: takes no ROM image"},
        DeviceCase{"RomRefusedByTheDevice", UpgradeKind::kRom, {"W1"}, kRefused, 0, true, Result::kFailed, "W1", "", "Status:Start upgrade failed!"},
        DeviceCase{"ItmConfirmedAtOnce", UpgradeKind::kItm, {"V1", "V2"}, 0, 0, true, Result::kConfirmed, "V1", "V2", ""},
        DeviceCase{"ItmOnAnotherVersion", UpgradeKind::kItm, {"V1", "V3"}, 0, 0, true, Result::kFailed, "V1", "V3", "runs V3, not the image's V2"},
        DeviceCase{"ItmFailed", UpgradeKind::kItm, {"V1"}, TELAV_ROM_SEND_FAILED, 0, true, Result::kFailed, "V1", "", "Upgrade ITM fail:-5"},
        DeviceCase{"UnreadBeforeIsStillUpgraded", UpgradeKind::kItm, {"", "V2"}, 0, kLinkFailed, true, Result::kConfirmed, "", "V2", ""}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vistrek::testing
