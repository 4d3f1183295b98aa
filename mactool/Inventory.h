// The device inventory printed by vistrek-mac: every device answer on the LAN
// with its address, MAC, name and type. Its CSV and JSON come from the core,
// which the table's export shares.
#pragma once

#include <QString>
#include <vector>

#include "DeviceAnswer.h"
#include "InventoryFormat.h"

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

}  // namespace vistrek
