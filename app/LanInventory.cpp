/*
 * Writes the table's devices as a CSV or JSON inventory, and after each search compares the table
 * with the previous search to mark rows and collect the devices that vanished. SearchDone has to
 * run after every search: it stores the deduplicated devices as the baseline for its next call,
 * and sets missing_ and compared_, which ShowMissing reads. Export and ShowMissing get their owner
 * window, table and prompts through a CommandContext. The three row icons come from the
 * application style, once, at construction.
 */
#include "LanInventory.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QSaveFile>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unordered_map>

#include "CommandContext.h"
#include "DeviceRecordText.h"
#include "DeviceTableModel.h"
#include "InventoryFormat.h"
#include "Prompts.h"
#include "SearchChanges.h"

namespace vistrek {
namespace {

QString ColumnTitle(DeviceTableModel::Column column)
{
    return QCoreApplication::translate("vistrek::DeviceTableModel",
                                       DeviceTableColumns()[column].title);
}

// The MACs that answered from each IP answered by more than one.
std::unordered_map<QByteArray, QStringList> SharedIps(const std::vector<DeviceAnswer>& devices,
                                                      const std::vector<QStringList>& flags)
{
    static const QString kShared = QStringLiteral("ip-with-several-macs");
    std::unordered_map<QByteArray, QStringList> macs;
    for (size_t i = 0; i < devices.size(); ++i)
        if (flags[i].contains(kShared)) {
            QStringList& list = macs[devices[i].ip];
            const QString mac = FormatMac(devices[i].mac.data());
            if (!list.contains(mac))
                list << mac;
        }
    return macs;
}

}  // namespace

QString WriteTableInventory(const DeviceTableModel& table, const QString& path)
{
    const std::vector<DeviceAnswer> devices = UniqueDevices(TableDevices(table));
    // The extension test ignores case, so "lan.JSON" gives JSON, while "lan.txt" or a name without
    // an extension gives CSV.
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    const QByteArray text = (json ? InventoryJson(devices) : InventoryCsv(devices)).toUtf8();
    // Written aside and renamed, so a failure never leaves half an inventory.
    QSaveFile file(path);
    // The steps short-circuit. The error text comes from the first step that fails, and without
    // commit() QSaveFile discards what it wrote.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return {};
    return file.errorString();
}

LanInventory::LanInventory()
    : newIcon_(QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder)),
      movedIcon_(QApplication::style()->standardIcon(QStyle::SP_ArrowRight)),
      sharedIcon_(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
{
}

void LanInventory::SearchDone(DeviceTableModel& table)
{
    const std::vector<DeviceAnswer> devices = TableDevices(table);
    SearchComparison comparison;
    // The first search has no baseline, so the comparison stays empty: every row counts as Same,
    // and missing_ and compared_ keep their values.
    if (lastSearch_) {
        comparison = CompareSearches(*lastSearch_, devices);
        missing_ = std::move(comparison.missing);
        compared_ = true;
    }
    const std::vector<QStringList> flags = InventoryFlags(devices);
    const auto sharedIps = SharedIps(devices, flags);

    std::vector<DeviceTableModel::RowNote> notes(devices.size());
    for (size_t row = 0; row < devices.size(); ++row) {
        QStringList lines;
        QIcon icon;
        // The changes are indexed by table row, because they were computed from `devices` in the
        // table's order.
        const RowChange change =
            comparison.changes.empty() ? RowChange::Same : comparison.changes[row];
        if (change == RowChange::New) {
            icon = newIcon_;
            lines << tr("New: not found by the previous search");
        } else if (change == RowChange::Moved) {
            icon = movedIcon_;
            lines << tr("Moved: this MAC answered from %1 in the previous search")
                         .arg(QString::fromLatin1(comparison.earlierIps[row].join(", ")));
        }
        // A shared address is the likelier trouble, so its icon wins.
        if (const auto shared = sharedIps.find(devices[row].ip); shared != sharedIps.end()) {
            icon = sharedIcon_;
            lines << tr("Several MACs answered from this IP: %1")
                         .arg(shared->second.join(QStringLiteral(", ")));
        }
        // A MAC seen at another IP also takes the warning icon, over New or Moved. The tooltip
        // keeps one line for each condition that holds.
        if (flags[row].contains(QStringLiteral("mac-at-several-ips"))) {
            icon = sharedIcon_;
            lines << tr("This MAC answered from another IP too");
        }
        // Rows that match no condition keep the note's default icon and get an empty tooltip.
        if (!icon.isNull())
            notes[row].icon = icon;
        notes[row].toolTip = lines.join(QLatin1Char('\n'));
    }
    table.SetRowNotes(std::move(notes));
    // The next comparison runs against this deduplicated list, not against the table's raw rows.
    lastSearch_ = UniqueDevices(devices);
}

void LanInventory::Export(CommandContext& context)
{
    // An empty path means the user cancelled, so nothing is written and the status line is left
    // unchanged.
    const QString path = context.prompts.PickSaveFile(
        context.owner, tr("CSV inventory (*.csv)|*.csv|JSON inventory (*.json)|*.json||"),
        QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // Even 20,000 rows take well under a second, so the window's thread writes.
    if (const QString failure = WriteTableInventory(context.table, path); !failure.isEmpty()) {
        context.prompts.ShowMessage(
            context.owner, tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), failure),
            Prompts::Buttons::Ok, Prompts::Icon::Warning);
        return;
    }
    context.setStatus(tr("Status:inventory written to %1").arg(QDir::toNativeSeparators(path)));
}

void LanInventory::ShowMissing(CommandContext& context)
{
    QDialog dialog(context.owner);
    dialog.setWindowTitle(tr("Missing devices"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* summary = new QLabel(&dialog);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    // Before a second search there is nothing to compare. An empty missing_ only means "all
    // answered" once compared_ is set.
    if (!compared_)
        summary->setText(
            tr("Search twice: the devices missing are those of the previous "
               "search that do not answer the last one."));
    else if (missing_.empty())
        summary->setText(tr("Every device of the previous search answered the last one."));
    else
        summary->setText(tr("%n device(s) of the previous search did not answer the last one.",
                            nullptr, int(missing_.size())));
    layout->addWidget(summary);

    auto* list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("missingDevices"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(
        {ColumnTitle(DeviceTableModel::kIpColumn), ColumnTitle(DeviceTableModel::kMacColumn),
         ColumnTitle(DeviceTableModel::kNameColumn), ColumnTitle(DeviceTableModel::kTypeColumn)});
    QList<QTreeWidgetItem*> items;
    // Each missing device fills the same four columns, with the same titles, as the main table.
    for (const DeviceAnswer& device : missing_)
        items << new QTreeWidgetItem(
            QStringList{QString::fromLatin1(device.ip), FormatMac(device.mac.data()),
                        QString::fromUtf8(device.serverName), DeviceTypeText(device.deviceType)});
    list->addTopLevelItems(items);
    layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(520, 320);
    // The dialog runs through Prompts, like every other prompt, rather than through exec()
    // directly.
    context.prompts.RunDialog(dialog);
}

}  // namespace vistrek
