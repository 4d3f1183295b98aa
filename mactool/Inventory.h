// The device inventory printed by vistrek-mac: every device on the LAN with
// its address, MAC, name and type, as CSV or JSON for scripts.
#pragma once

#include <QString>
#include <vector>

#include "DeviceAnswer.h"

namespace vistrek {

class DiscoveryApi;

struct Inventory {
    std::vector<DeviceAnswer> devices;  // one per MAC, in order of the first answer
    QString failure;                    // which search failed, if one did
};

// Runs the current search, then the older one, as the main window does.
Inventory SearchInventory(DiscoveryApi& discovery, int currentWaitMs, int olderWaitMs);

// "ip,mac,name,type" and one line per device; fields quoted where needed.
QString InventoryCsv(const std::vector<DeviceAnswer>& devices);
// An array of {"ip","mac","name","type"} objects.
QString InventoryJson(const std::vector<DeviceAnswer>& devices);

}  // namespace vistrek
