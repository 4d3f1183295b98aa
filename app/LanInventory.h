// The table as a LAN inventory: its export as CSV or JSON, and what each
// search changed since the one before (rows marked in the table, devices gone
// listed on demand). Reached from the table's menu, after its resource items.
#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QString>
#include <optional>
#include <vector>

#include "DeviceAnswer.h"

namespace vistrek {

struct CommandContext;
class DeviceTableModel;

// Writes the table's devices (one per MAC and IP) to `path`: JSON for a
// ".json" name, CSV otherwise. Returns why it failed, or an empty text.
QString WriteTableInventory(const DeviceTableModel& table, const QString& path);

class LanInventory {
    Q_DECLARE_TR_FUNCTIONS(vistrek::LanInventory)
public:
    LanInventory();

    // After each search: marks the rows new since the previous search, moved
    // to another IP, or sharing their IP or MAC, and keeps the devices that
    // did not answer again.
    void SearchDone(DeviceTableModel& table);

    // "Export inventory...": asks for a file and writes the table to it.
    void Export(CommandContext& context);
    // "Missing devices...": lists the devices of the previous search that
    // did not answer the last one.
    void ShowMissing(CommandContext& context);

private:
    std::optional<std::vector<DeviceAnswer>> lastSearch_;
    bool compared_ = false;  // two searches have run
    std::vector<DeviceAnswer> missing_;
    QIcon newIcon_, movedIcon_, sharedIcon_;
};

}  // namespace vistrek
