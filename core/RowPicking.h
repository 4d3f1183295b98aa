// How commands choose the rows they work on. A row is "checked" when its check
// box is ticked and "highlighted" when it is selected; batch commands take
// checked rows, single-device commands prefer a highlighted one.
#pragma once

#include <optional>
#include <vector>

class QItemSelectionModel;

namespace vistrek {

class DeviceTableModel;
struct CommandContext;

bool IsRowChecked(const DeviceTableModel& table, int row);
int CheckedCount(const DeviceTableModel& table);
std::optional<int> FirstHighlightedRow(const QItemSelectionModel& selection);

// The first highlighted row, else the first checked row.
std::optional<int> TargetRow(const DeviceTableModel& table, const QItemSelectionModel& selection);

enum class PickWay {
    kTargetRow,             // one row: highlighted first, else checked
    kHighlightedOrChecked,  // the first highlighted row, else every checked row
    kAllChecked,            // every checked row; highlighting does not count
    kFirstChecked,          // the checked row with the lowest index
};

struct PickRule {
    int command;
    PickWay way;
    const char* message;  // shown when nothing is picked
};

// The rule of a command id, or nullptr for commands that pick no rows.
const PickRule* FindPickRule(int command);

// Rows the command works on, in index order; empty when nothing is picked.
std::vector<int> PickRows(PickWay way, const DeviceTableModel& table,
                          const QItemSelectionModel& selection);

// A device that answers both search dialects has two rows, and a batch must
// act on it once. Commands that reach a device by IP take a row's MAC and IP
// together as the device: a second MAC at the same IP, or a MAC cloned at
// another IP, is another device and never hides the first. A command sent by
// MAC alone (restart) takes the MAC.
enum class DeviceKey { kMacAndIp, kMac };
// For each of `rows`, the earlier one of them holding the same device, or -1
// for the first row of each device.
std::vector<int> SameDeviceAs(const DeviceTableModel& table, const std::vector<int>& rows,
                              DeviceKey key = DeviceKey::kMacAndIp);
// `rows` keeping only the first row of each device.
std::vector<int> OneRowPerDevice(const DeviceTableModel& table, const std::vector<int>& rows,
                                 DeviceKey key = DeviceKey::kMacAndIp);

// Applies a command's rule the way every command starts: an empty table ends
// the command silently; nothing picked shows the command's message and moves
// the focus to the table. Returns the picked rows, empty when the command ends.
std::vector<int> PickRowsForCommand(CommandContext& context, int command);

}  // namespace vistrek
