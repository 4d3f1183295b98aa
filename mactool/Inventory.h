// The device inventory printed by vistrek-mac: every device answer on the LAN
// with its address, MAC, name and type, as CSV or JSON for scripts.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "DeviceAnswer.h"

namespace vistrek {

class DiscoveryApi;

struct Inventory {
    // One per MAC and IP, in order of the first answer: a device answering
    // both dialects is one line, but an answer that borrows another's MAC
    // never hides it.
    std::vector<DeviceAnswer> devices;
    QString failure;  // which search failed, if one did
};

// Runs the current search, then the older one, as the main window does.
Inventory SearchInventory(DiscoveryApi& discovery, int currentWaitMs, int olderWaitMs);

// Per device, what makes its line doubtful: "mac-at-several-ips" when its MAC
// answered from another IP too, "ip-with-several-macs" when another MAC
// answered from its IP.
std::vector<QStringList> InventoryFlags(const std::vector<DeviceAnswer>& devices);

// Whether a CSV cell a spreadsheet would run as a formula is defused with a
// leading apostrophe, or written as the device sent it.
enum class CsvCells { Defused, Raw };

// "ip,mac,name,type,flags" and one line per device; fields quoted where
// needed, flags joined by ';'.
QString InventoryCsv(const std::vector<DeviceAnswer>& devices, CsvCells cells = CsvCells::Defused);
// An array of {"ip","mac","name","type","flags":[...]} objects.
QString InventoryJson(const std::vector<DeviceAnswer>& devices);

}  // namespace vistrek
