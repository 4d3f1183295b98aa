#include "UpgradeCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceDefaults.h"
#include "DeviceRecordText.h"
#include "DeviceTableModel.h"
#include "FirmwareImage.h"
#include "LoginDialog.h"
#include "Prompts.h"
#include "RowPicking.h"
#include "UpgradeBatch.h"
#include "UpgradeFileDialog.h"

namespace vistrek {
namespace {

// The texts of this command, translated in one context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(vistrek::UpgradeCommand)
};

void Tell(CommandContext& context, const QString& text)
{
    context.prompts.ShowMessage(context.owner, text, Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

// The file must open for reading and be a regular file. The open never
// blocks: a FIFO chosen by mistake would hold the window's thread for good.
bool FileOpens(const QByteArray& path)
{
    if (path.isEmpty())
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// The batch's rows in order, copied now: a search may clear the table while
// the workers are still being started. A device listed twice is upgraded
// once; its other row gets a line of its own.
std::vector<UpgradeWorkers::BatchStep> PlanBatch(const DeviceTableModel& table,
                                                 const std::vector<int>& rows,
                                                 const QByteArray& path, const QByteArray& user,
                                                 const QByteArray& password)
{
    std::vector<UpgradeWorkers::BatchStep> steps;
    const std::vector<int> sameAs = SameDeviceAs(table, rows);
    char line[256];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceRecord* record = table.Record(rows[i]);
        if (!record)
            continue;
        if (!IsServer(*record)) {
            std::snprintf(line, sizeof line, "%s is decoder,cannot upgrade!\n", record->ip);
            steps.emplace_back(UpgradeWorkers::SkippedRow{line, UpgradeReport::DeviceOf(*record),
                                                          "a decoder takes no upgrade"});
        } else if (const DeviceRecord* first = sameAs[i] < 0 ? nullptr : table.Record(sameAs[i])) {
            std::snprintf(line, sizeof line,
                          "%s is the same device as %s (%s), one upgrade per device\n", record->ip,
                          first->ip, FormatMac(record->mac).toLatin1().constData());
            steps.emplace_back(std::string(line));
        } else {
            steps.emplace_back(MakeUpgradeJob(*record, path, user, password));
        }
    }
    return steps;
}

// An image of the other kind would fail on every device: say so once. A
// header this program cannot read is left to the library, which reports
// each device's failure as it always has.
bool ImageKindFits(CommandContext& context, const std::optional<ImageHeader>& header,
                   UpgradeKind kind)
{
    if (!header || (header->kind == ImageHeader::Kind::kItm) == (kind == UpgradeKind::kItm))
        return true;
    Tell(context, header->kind == ImageHeader::Kind::kItm
                      ? Text::tr("This file is an ITM image: choose it with the ITM browse "
                                 "button to send it.")
                      : Text::tr("This file is a ROM image: choose it with the ROM browse "
                                 "button to send it."));
    return false;
}

}  // namespace

void BatchUpgrade(CommandContext& context, UpgradeBatch& batch)
{
    const std::vector<int> rows = PickRowsForCommand(context, kBatchUpgradeCommand);
    if (rows.empty())
        return;
    // The last batch's devices may be the next one's: until each has its
    // line, a new upgrade would change what is being confirmed.
    if (batch.Reporting()) {
        Tell(context, Text::tr("The last upgrade batch is still confirming its devices; start "
                               "the next one once its report is complete."));
        return;
    }
    if (context.prompts.ShowMessage(context.owner, Text::tr("Are you sure to upgrade this device?"),
                                    Prompts::Buttons::OkCancel,
                                    Prompts::Icon::Question) != Prompts::kOk)
        return;
    UpgradeFileDialog fileDialog(context.prompts, context.owner);
    if (context.prompts.RunDialog(fileDialog) != QDialog::Accepted)
        return;
    LoginDialog login(context.owner);
    if (context.prompts.RunDialog(login) != QDialog::Accepted)
        return;

    const QByteArray path = QFile::encodeName(fileDialog.ChosenPath());
    if (!FileOpens(path)) {
        Tell(context, Text::tr("Open file failed!"));
        return;
    }
    if (!PathFitsJob(path)) {
        Tell(context, Text::tr("The upgrade file's path is too long (%1 bytes; at most %2 "
                               "fit): move the file to a shorter path.\n%3")
                          .arg(path.size())
                          .arg(kJobPathRoom)
                          .arg(fileDialog.ChosenPath()));
        return;
    }
    const UpgradeWorkers::Kind kind =
        fileDialog.isItm ? UpgradeWorkers::Kind::kItm : UpgradeWorkers::Kind::kRom;
    const std::optional<ImageHeader> header = ReadImageHeader(path.toStdString());
    if (!ImageKindFits(context, header, kind))
        return;
    const QByteArray user = login.userName.toUtf8();
    const QByteArray password = login.password.toUtf8();

    batch.WatchProgress();
    batch.Start(PlanBatch(context.table, rows, path, user, password), kind, path.toStdString(),
                header ? header->version : std::string());
}

void RetryFailedUpgrades(CommandContext& context, UpgradeBatch& batch)
{
    if (batch.UpgradeInProgress() || batch.Reporting()) {
        Tell(context, Text::tr("An upgrade batch is still running."));
        return;
    }
    const int count = batch.RetryCount();
    if (count == 0) {
        Tell(context, Text::tr("No device of the last upgrade batch failed or stayed unknown."));
        return;
    }
    // The file may have been replaced since: it is what will be sent.
    const std::shared_ptr<const UpgradeReport> last = batch.LastReport();
    if (!ImageKindFits(context, ReadImageHeader(last->FilePath()), last->Kind()))
        return;
    if (context.prompts.ShowMessage(
            context.owner,
            Text::tr("Upgrade again the %1 device(s) of the last batch that failed or stayed "
                     "unknown, with the same file and account?")
                .arg(count),
            Prompts::Buttons::OkCancel, Prompts::Icon::Question) != Prompts::kOk)
        return;
    batch.RetryFailed();
}

}  // namespace vistrek
