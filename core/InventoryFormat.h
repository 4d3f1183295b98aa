// The LAN inventory as text: what vistrek-mac prints and what the table's
// export writes, so both say the same about the same devices.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "DeviceAnswer.h"

namespace vistrek {

class DeviceTableModel;

// Per device, what makes its line doubtful: "mac-at-several-ips" when its MAC
// answered from another IP too, "ip-with-several-macs" when another MAC
// answered from its IP.
std::vector<QStringList> InventoryFlags(const std::vector<DeviceAnswer>& devices);

// Whether a CSV cell a spreadsheet would run as a formula is defused with a
// leading apostrophe, or written as the device sent it.
enum class CsvCells { Defused, Raw };

// One CSV cell: quoted where needed and, when defused, with an apostrophe
// before a text a spreadsheet would run as a formula.
QString CsvField(QString text, CsvCells cells = CsvCells::Defused);

// "ip,mac,name,type,flags" and one line per device; fields quoted where
// needed, flags joined by ';'.
QString InventoryCsv(const std::vector<DeviceAnswer>& devices, CsvCells cells = CsvCells::Defused);
// An array of {"ip","mac","name","type","flags":[...]} objects.
QString InventoryJson(const std::vector<DeviceAnswer>& devices);

// One device per table row, in the table's order: its record's IP, MAC, name
// and type, which is what the row shows.
std::vector<DeviceAnswer> TableDevices(const DeviceTableModel& table);
// Drops repeats of a MAC at one IP, as a device answering both dialects is
// one device; the first of each stays, in order.
std::vector<DeviceAnswer> UniqueDevices(const std::vector<DeviceAnswer>& devices);

}  // namespace vistrek
