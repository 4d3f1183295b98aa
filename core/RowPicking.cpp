/*
 * Turns the table's check boxes and selection into the row lists commands act on. A fixed rule
 * table maps each command id to a picking way and a message; PickRowsForCommand looks the rule up,
 * applies PickRows, and on an empty result shows the message and returns focus to the table.
 * SameDeviceAs and OneRowPerDevice then fold rows holding one device, by MAC or by MAC and IP, so
 * a batch acts on each device once.
 */
#include "RowPicking.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <cstring>
#include <map>
#include <string>

#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceTableModel.h"
#include "Prompts.h"

namespace vistrek {

bool IsRowChecked(const DeviceTableModel& table, int row)
{
    return table.IsChecked(row);
}

int CheckedCount(const DeviceTableModel& table)
{
    int count = 0;
    for (int row = 0; row < table.rowCount(); ++row)
        count += IsRowChecked(table, row) ? 1 : 0;
    return count;
}

std::optional<int> FirstHighlightedRow(const QItemSelectionModel& selection)
{
    std::optional<int> first;
    // selectedRows() lists only rows selected in all columns; the smallest row is taken rather
    // than the first listed.
    for (const QModelIndex& index : selection.selectedRows())
        if (!first || index.row() < *first)
            first = index.row();
    return first;
}

namespace {

std::optional<int> FirstCheckedRow(const DeviceTableModel& table)
{
    for (int row = 0; row < table.rowCount(); ++row)
        if (IsRowChecked(table, row))
            return row;
    return std::nullopt;
}

std::vector<int> CheckedRows(const DeviceTableModel& table)
{
    std::vector<int> rows;
    for (int row = 0; row < table.rowCount(); ++row)
        if (IsRowChecked(table, row))
            rows.push_back(row);
    return rows;
}

// Messages are marked with the same context string PickRowsForCommand passes to translate, so both
// must change together; a command id listed twice would only match its first entry.
const PickRule kPickRules[] = {
    {kModifyCommand, PickWay::kTargetRow,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device to modify!")},
    {kVersionInfoCommand, PickWay::kTargetRow,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device!")},
    {kOpenWebCommand, PickWay::kTargetRow,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device!")},
    {kCheckUsersCommand, PickWay::kTargetRow,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device!")},
    {kRemoteSetCommand, PickWay::kTargetRow,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device!")},
    {kSyncTimeCommand, PickWay::kHighlightedOrChecked,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select decive to synchronization!")},
    {kBatchRestartCommand, PickWay::kAllChecked,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device to restart!")},
    {kBatchResetCommand, PickWay::kAllChecked,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device to reset!")},
    {kBatchUpgradeCommand, PickWay::kAllChecked,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device to upgrade!")},
    {kRunTimeCommand, PickWay::kAllChecked,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device!")},
    {kDeadPointCommand, PickWay::kFirstChecked,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please select device to detect!")},
    {kChangePasswordCommand, PickWay::kAllChecked,
     QT_TRANSLATE_NOOP("vistrek::RowPicking", "Please check the devices to change password!")},
};

}  // namespace

std::optional<int> TargetRow(const DeviceTableModel& table, const QItemSelectionModel& selection)
{
    if (auto highlighted = FirstHighlightedRow(selection))
        return highlighted;
    return FirstCheckedRow(table);
}

const PickRule* FindPickRule(int command)
{
    for (const PickRule& rule : kPickRules)
        if (rule.command == command)
            return &rule;
    return nullptr;
}

std::vector<int> PickRows(PickWay way, const DeviceTableModel& table,
                          const QItemSelectionModel& selection)
{
    switch (way) {
    case PickWay::kTargetRow:
        if (auto row = TargetRow(table, selection))
            return {*row};
        return {};
    case PickWay::kHighlightedOrChecked:
        if (auto row = FirstHighlightedRow(selection))
            return {*row};
        // A highlighted row goes alone; without one, every checked row goes.
        return CheckedRows(table);
    case PickWay::kAllChecked:
        return CheckedRows(table);
    case PickWay::kFirstChecked:
        if (auto row = FirstCheckedRow(table))
            return {*row};
        return {};
    }
    // Reached only by a value outside the enum's four ways.
    return {};
}

std::vector<int> PickRowsForCommand(CommandContext& context, int command)
{
    const PickRule* rule = FindPickRule(command);
    // A command id missing from kPickRules also returns empty without a message, just like an
    // empty table.
    if (!rule || context.table.rowCount() == 0)
        return {};
    std::vector<int> rows = PickRows(rule->way, context.table, context.selection);
    if (rows.empty()) {
        context.prompts.ShowMessage(
            context.owner, QCoreApplication::translate("vistrek::RowPicking", rule->message),
            Prompts::Buttons::Ok, Prompts::Icon::Warning);
        context.focusTable();
    }
    return rows;
}

std::vector<int> SameDeviceAs(const DeviceTableModel& table, const std::vector<int>& rows,
                              DeviceKey key)
{
    std::map<std::string, int> firstRowOf;
    std::vector<int> same;
    same.reserve(rows.size());
    for (int row : rows) {
        const DeviceRecord* record = table.Record(row);
        if (!record) {
            // A row without a record counts as a device of its own and is never folded.
            same.push_back(-1);
            continue;
        }
        // The MAC goes in as raw bytes with an explicit length, so zero bytes inside it stay part
        // of the key.
        std::string identity(reinterpret_cast<const char*>(record->mac), sizeof record->mac);
        if (key == DeviceKey::kMacAndIp)
            identity.append(record->ip, strnlen(record->ip, sizeof record->ip));
        // emplace leaves an existing entry alone, so found points at the earliest row with this
        // identity and first tells whether this row is it; rows {2, 5, 7} with 5 matching 2 give
        // {-1, 2, -1}.
        const auto [found, first] = firstRowOf.emplace(std::move(identity), row);
        same.push_back(first ? -1 : found->second);
    }
    return same;
}

std::vector<int> OneRowPerDevice(const DeviceTableModel& table, const std::vector<int>& rows,
                                 DeviceKey key)
{
    const std::vector<int> same = SameDeviceAs(table, rows, key);
    std::vector<int> kept;
    // Input order is kept, and rows without a record always stay.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (same[i] < 0)
            kept.push_back(rows[i]);
    return kept;
}

}  // namespace vistrek
