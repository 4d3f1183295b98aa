/*
 * Compares two device searches by MAC. It first maps each earlier MAC to the distinct IPs it
 * answered from. It then classes each later device as New, Moved or Same. Last, it lists the
 * earlier devices whose MAC is absent from the later search.
 */
#include "SearchChanges.h"

#include <unordered_map>
#include <unordered_set>

#include "MacKey.h"

namespace vistrek {

SearchComparison CompareSearches(const std::vector<DeviceAnswer>& earlier,
                                 const std::vector<DeviceAnswer>& later)
{
    std::unordered_map<MacKey, QByteArrayList> ipsBefore;
    ipsBefore.reserve(earlier.size());
    for (const DeviceAnswer& device : earlier) {
        // One MAC answering twice from one IP keeps that IP once.
        QByteArrayList& ips = ipsBefore[ToMacKey(device.mac)];
        if (!ips.contains(device.ip))
            ips << device.ip;
    }

    SearchComparison comparison;
    comparison.changes.resize(later.size(), RowChange::Same);
    comparison.earlierIps.resize(later.size());
    std::unordered_set<MacKey> answered;
    answered.reserve(later.size());
    for (size_t i = 0; i < later.size(); ++i) {
        const MacKey mac = ToMacKey(later[i].mac);
        answered.insert(mac);
        const auto before = ipsBefore.find(mac);
        if (before == ipsBefore.end()) {
            comparison.changes[i] = RowChange::New;
        } else if (!before->second.contains(later[i].ip)) {
            comparison.changes[i] = RowChange::Moved;
            comparison.earlierIps[i] = before->second;
        }
    }
    // An absent MAC listed twice earlier is reported twice.
    for (const DeviceAnswer& device : earlier)
        if (!answered.count(ToMacKey(device.mac)))
            comparison.missing.push_back(device);
    return comparison;
}

}  // namespace vistrek
