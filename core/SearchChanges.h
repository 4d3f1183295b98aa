// What changed on the LAN between two searches, by MAC: devices new to it,
// devices now at another IP, and devices that no longer answer.
#pragma once

#include <QByteArrayList>
#include <vector>

#include "DeviceAnswer.h"

namespace vistrek {

enum class RowChange { Same, New, Moved };

struct SearchComparison {
    // Per device of the later search, in its order.
    std::vector<RowChange> changes;
    // Per device of the later search: for a moved one, the IPs its MAC
    // answered from before; empty otherwise.
    std::vector<QByteArrayList> earlierIps;
    // Devices of the earlier search whose MAC answered from nowhere now.
    std::vector<DeviceAnswer> missing;
};

SearchComparison CompareSearches(const std::vector<DeviceAnswer>& earlier,
                                 const std::vector<DeviceAnswer>& later);

}  // namespace vistrek
