/*
 * Carries out the Modify, BatchRestart and BatchReset commands on the rows the user picked. Each
 * command gets its rows from PickRowsForCommand and returns silently when there are none or the
 * user cancels a dialog or confirmation. Modify edits the first row through NetParamDialog and
 * writes it with the discovery library. Restart and reset visit one row per device and report one
 * overall status. A library return of zero counts as failure throughout.
 */
#include "LanConfigCommands.h"

#include <QCoreApplication>

#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceDefaults.h"
#include "DeviceLibraries.h"
#include "DeviceTableModel.h"
#include "NetParamDialog.h"
#include "Prompts.h"
#include "ResetModeDialog.h"
#include "RowPicking.h"

namespace vistrek {
namespace {

// The texts of these commands, translated in one context.
struct Text {
    // Gives the commands a tr() whose translation context is vistrek::LanConfigCommands, since
    // they are free functions with no class of their own.
    Q_DECLARE_TR_FUNCTIONS(vistrek::LanConfigCommands)
};

// The account and the factory identity a reset uses.
constexpr char kFactoryServerName[] = "video server";
constexpr char kFactoryIp[] = "192.168.1.19";

// Only the Ok button counts as agreement; Cancel or closing the box returns false.
bool Confirm(CommandContext& context, const QString& question)
{
    return context.prompts.ShowMessage(context.owner, question, Prompts::Buttons::OkCancel,
                                       Prompts::Icon::Question) == Prompts::kOk;
}

// Sends the record's netmask, gateway, multicast, DNS and ports unchanged, replacing only the
// server name and IP, so a reset can reuse the record's other values.
int WriteNetParams(DiscoveryApi& discovery, const DeviceRecord& record, const char* serverName,
                   const char* ip)
{
    return discovery.ModifyNetParam(record.mac, serverName, ip, record.netmask, record.gateway,
                                    record.multicastIp, record.dns, record.webPort, record.dataPort,
                                    record.multicastPort, 0);
}

}  // namespace

void ModifyDevice(CommandContext& context)
{
    const std::vector<int> rows = PickRowsForCommand(context, kModifyCommand);
    if (rows.empty())
        return;
    // Only the first picked row is modified, even when several are checked.
    DeviceRecord* record = context.table.Record(rows.front());
    if (!record)
        return;
    NetParamDialog dialog(*record, context.prompts, context.owner);
    if (context.prompts.RunDialog(dialog) != QDialog::Accepted)
        return;
    const DeviceRecord& edited = dialog.record;
    // The row keeps its old values unless the device took the new ones.
    if (!WriteNetParams(context.discovery, edited, edited.serverName, edited.ip)) {
        context.setStatus(Text::tr("Status:modify failed!"));
        return;
    }
    *record = edited;
    context.setStatus(Text::tr("Status:modify done!"));
}

void BatchRestart(CommandContext& context)
{
    const std::vector<int> rows = PickRowsForCommand(context, kBatchRestartCommand);
    if (rows.empty() || !Confirm(context, Text::tr("Are you sure to restart this device?")))
        return;
    int failed = 0;
    // A MAC listed twice is restarted once: the restart is addressed by MAC,
    // and a second one would find the device already on its way down.
    for (int row : OneRowPerDevice(context.table, rows, DeviceKey::kMac)) {
        const DeviceRecord* record = context.table.Record(row);
        // A row whose record is missing counts as a failure, as does a restart the library
        // rejects.
        if (!record || !context.discovery.Restart(record->mac, 0))
            ++failed;
    }
    // Success only when every checked device accepted the restart.
    context.setStatus(failed == 0 ? Text::tr("Status:restart successful!")
                                  : Text::tr("Status:restart failed 0!"));
}

void BatchReset(CommandContext& context)
{
    const std::vector<int> rows = PickRowsForCommand(context, kBatchResetCommand);
    if (rows.empty())
        return;
    ResetModeDialog modeDialog(context.owner);
    if (context.prompts.RunDialog(modeDialog) != QDialog::Accepted)
        return;
    if (!Confirm(context, Text::tr("Are you sure to reset this device?")))
        return;
    bool allDone = true;
    // Unlike restart, a missing record is skipped here without marking the batch failed.
    for (int row : OneRowPerDevice(context.table, rows)) {
        const DeviceRecord* record = context.table.Record(row);
        if (!record)
            continue;
        // The &= always evaluates its right side, so a failed restore still goes on to the network
        // write below.
        allDone &= context.netClient.RestoreDefault(record->serverName, record->ip, kDefaultAccount,
                                                    kDefaultAccount, record->dataPort) != 0;
        // Mode 1 also moves the device to the factory server name and IP, keeping the record's
        // other network values.
        if (modeDialog.mode == 1)
            allDone &=
                WriteNetParams(context.discovery, *record, kFactoryServerName, kFactoryIp) != 0;
    }
    context.setStatus(allDone ? Text::tr("Status:reset done!") : Text::tr("Status:reset failed!"));
}

}  // namespace vistrek
