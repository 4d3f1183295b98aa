/*
 * Changes the login password on the picked devices in one batch and reports each device's outcome.
 * ChangePasswords narrows the picked rows to one per device and asks for the user name and
 * passwords. It then builds one Change per row, sends the servers' changes together through
 * AskDevicesAtOnce, and turns each Change into a report line and a count. Decoders are never sent
 * a change. The dialog's texts are wiped on both the cancel path and the sent path.
 */
#include "PasswordChange.h"

#include <QCoreApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "BatchReport.h"
#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceDefaults.h"
#include "DeviceLibraries.h"
#include "DeviceRecordText.h"
#include "DeviceTableModel.h"
#include "FanOut.h"
#include "PasswordDialog.h"
#include "Prompts.h"
#include "RowPicking.h"

namespace vistrek {
namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(vistrek::PasswordChange)
};

// A text the calls need, as UTF-8, zeroed when it goes (best effort: copies
// the toolkit made on the way are out of reach).
class WipedBytes {
public:
    // Holds its own UTF-8 copy, so zeroing it touches only these bytes. Copying is deleted so that
    // no second buffer escapes the wipe.
    explicit WipedBytes(const QString& text) : bytes_(text.toUtf8()) {}
    ~WipedBytes() { std::fill(bytes_.begin(), bytes_.end(), '\0'); }
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    const char* c_str() const { return bytes_.constData(); }

private:
    QByteArray bytes_;
};

struct Change {
    DeviceAddress at;
    // Stays false for a row without a record, so such a row is reported as a skipped decoder.
    bool server = false;
    bool done = false;
    int cause = 0;  // why it failed, asked on the thread that called
};

// Why a change failed, in the words of what it means here.
QString FailureReason(NetClientApi& netClient, int cause)
{
    // Two refusals and the missing-call case get wording of their own. Any other cause uses the
    // library's text.
    switch (cause) {
    case TELAV_ROM_LOGIN_REFUSED:
        return Text::tr("The device refused the user name or current password.");
    case TELAV_ROM_START_FAILED:
        return Text::tr("The device refused the new password.");
    case TELAV_ROM_DONE:
        // An older library build has no such call and says nothing.
        return Text::tr("The device library cannot change passwords.");
    default:
        return QString::fromUtf8(netClient.ErrorText(cause));
    }
}

std::vector<Change> ChangesFor(const DeviceTableModel& table, const std::vector<int>& rows)
{
    std::vector<Change> changes;
    for (int row : rows) {
        const DeviceRecord* record = table.Record(row);
        Change change;
        if (record) {
            change.at = AddressOf(*record);
            change.server = IsServer(*record);
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

void SendChanges(NetClientApi& netClient, std::vector<Change>& changes,
                 const PasswordDialog& dialog)
{
    // Converted once, before the fan-out, and read by every worker. They are zeroed when
    // SendChanges returns, which is after AskDevicesAtOnce has come back.
    const WipedBytes user(dialog.UserName());
    const WipedBytes current(dialog.CurrentPassword());
    const WipedBytes fresh(dialog.NewPassword());
    AskDevicesAtOnce(changes.size(), [&](std::size_t i) {
        Change& change = changes[i];
        // Decoders and record-less rows send nothing and keep done false.
        if (!change.server)
            return;
        change.done =
            netClient.SetPassword(change.at.name.c_str(), change.at.ip.c_str(), user.c_str(),
                                  current.c_str(), fresh.c_str(), change.at.port) != 0;
        // Read in the same worker right after its call, before another call on that thread could
        // replace it.
        if (!change.done)
            change.cause = netClient.LastError();
    });
}

struct Counts {
    int changed = 0, failed = 0, skipped = 0;
};

// Every row yields a line, with empty address cells when its record is gone. Each line raises
// exactly one of the three counts, so they sum to the number of rows.
ReportLine LineFor(NetClientApi& netClient, const DeviceRecord* record, const Change& change,
                   Counts& counts)
{
    ReportLine line;
    if (record) {
        line.ip = QString::fromLatin1(record->ip);
        line.mac = FormatMac(record->mac);
        line.name = QString::fromUtf8(record->serverName);
    }
    if (!change.server) {
        ++counts.skipped;
        line.result = Text::tr("Skipped");
        line.reason = Text::tr("A decoder has no login account to change.");
    } else if (change.done) {
        ++counts.changed;
        line.result = Text::tr("Changed");
    } else {
        ++counts.failed;
        line.result = Text::tr("Failed");
        line.reason = FailureReason(netClient, change.cause);
    }
    return line;
}

}  // namespace

void ChangePasswords(CommandContext& context)
{
    std::vector<int> rows = PickRowsForCommand(context, kChangePasswordCommand);
    if (rows.empty())
        return;
    // Several picked rows may be one device. From here on rows, changes and report lines share
    // indices: changes[2] belongs to rows[2].
    rows = OneRowPerDevice(context.table, rows);
    PasswordDialog dialog(context.owner);
    // A cancelled dialog still wipes what was typed.
    if (context.prompts.RunDialog(dialog) != QDialog::Accepted) {
        dialog.Wipe();
        return;
    }
    // Addresses are copied out first, so the workers read only these copies and never the table.
    std::vector<Change> changes = ChangesFor(context.table, rows);
    context.showOnStatusLine(Text::tr("Changing passwords..."));
    SendChanges(context.netClient, changes, dialog);
    // Wiped as soon as the calls are done, before any report is built.
    dialog.Wipe();

    Counts counts;
    std::vector<ReportLine> lines;
    for (std::size_t i = 0; i < rows.size(); ++i)
        lines.push_back(
            LineFor(context.netClient, context.table.Record(rows[i]), changes[i], counts));
    const QString summary = Text::tr("Passwords changed: %1, failed: %2, decoders skipped: %3")
                                .arg(counts.changed)
                                .arg(counts.failed)
                                .arg(counts.skipped);
    // The status line, then the summary, then the modal report, which blocks until the user closes
    // it.
    context.setStatus(Text::tr("Status:Change password over!"));
    context.showSummary(summary);
    BatchReportDialog report(Text::tr("Change password"), summary, std::move(lines),
                             context.prompts, context.owner);
    context.prompts.RunDialog(report);
}

}  // namespace vistrek
