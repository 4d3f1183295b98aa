#include "UpgradeCommand.h"

#include <sys/stat.h>

#include <QFile>
#include <chrono>
#include <cstdio>

#include "Clock.h"
#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceTableModel.h"
#include "LoginDialog.h"
#include "Prompts.h"
#include "RowPicking.h"
#include "UpgradeBatch.h"
#include "UpgradeFileDialog.h"

namespace vistrek {
namespace {

// Starts are spaced out so the devices' first transfers do not all meet.
constexpr std::chrono::milliseconds kStartGap{100};

void Tell(CommandContext& context, const QString& text)
{
    context.prompts.ShowMessage(context.owner, text, Prompts::Buttons::Ok, Prompts::Icon::Warning);
}

// The file must open for reading; a folder opens but cannot be read.
bool FileOpens(const QByteArray& path)
{
    std::FILE* file = path.isEmpty() ? nullptr : std::fopen(path.constData(), "rb");
    if (!file)
        return false;
    struct stat info {};
    const bool regular = ::fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode);
    std::fclose(file);
    return regular;
}

}  // namespace

void BatchUpgrade(CommandContext& context, UpgradeBatch& batch)
{
    if (PickRowsForCommand(context, kBatchUpgradeCommand).empty())
        return;
    if (context.prompts.ShowMessage(
            context.owner, QStringLiteral("Are you sure to upgrade this device?"),
            Prompts::Buttons::OkCancel, Prompts::Icon::Question) != Prompts::kOk)
        return;
    UpgradeFileDialog fileDialog(context.prompts, context.owner);
    if (context.prompts.RunDialog(fileDialog) != QDialog::Accepted)
        return;
    LoginDialog login(context.owner);
    if (context.prompts.RunDialog(login) != QDialog::Accepted)
        return;

    const QByteArray path = QFile::encodeName(fileDialog.ChosenPath());
    if (!FileOpens(path)) {
        Tell(context, QStringLiteral("Open file failed!"));
        return;
    }
    if (!PathFitsJob(path)) {
        Tell(context, QStringLiteral("The upgrade file's path is too long (%1 bytes; at most %2 "
                                     "fit): move the file to a shorter path.\n%3")
                          .arg(path.size())
                          .arg(kJobPathRoom)
                          .arg(fileDialog.ChosenPath()));
        return;
    }
    const UpgradeWorkers::Kind kind =
        fileDialog.isItm ? UpgradeWorkers::Kind::kItm : UpgradeWorkers::Kind::kRom;
    const QByteArray user = login.userName.toUtf8();
    const QByteArray password = login.password.toUtf8();

    batch.WatchProgress();
    for (int row = 0; row < context.table.rowCount(); ++row) {
        if (!IsRowChecked(context.table, row))
            continue;
        const DeviceRecord* record = context.table.Record(row);
        if (!record)
            continue;
        if (record->deviceType != 1) {
            char line[256];
            std::snprintf(line, sizeof line, "%s is decoder,cannot upgrade!\n", record->ip);
            batch.Workers().AppendLine(line);
            continue;
        }
        if (!batch.Workers().Start(MakeUpgradeJob(*record, path, user, password), kind)) {
            // No thread for this device: its line says so instead of a result.
            batch.Workers().AppendLine(std::string(record->ip) + " Status:Start upgrade failed!\n");
            continue;
        }
        batch.WorkerSleeper().SleepFor(kStartGap);
        batch.WorkerStarted();
    }
}

}  // namespace vistrek
