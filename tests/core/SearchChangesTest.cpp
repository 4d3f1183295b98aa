/*
 * Checks CompareSearches, which matches each device of a later search to an earlier one by its
 * MAC. For every later device it reports whether the device is new, unchanged or moved, and the
 * earlier IPs it moved from. It also reports the earlier devices that no longer answer.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "SearchChanges.h"

namespace vistrek::testing {
namespace {

// Devices made here differ only in the last MAC byte.
DeviceAnswer At(const char* ip, uint8_t macTail)
{
    DeviceAnswer device;
    device.ip = ip;
    device.mac = {0x00, 0x56, 0x54, 0x00, 0x00, macTail};
    return device;
}

// A device is followed by its MAC: it is missing only when its MAC answered
// from nowhere, and moved only when it answered from an IP it had not used.
TEST(CompareSearches, FollowsEachDeviceByItsMac)
{
    // changes and earlierIps run parallel to later. missingIps lists, in earlier order, the
    // earlier devices whose MAC is absent from the later search.
    const struct {
        const char* situation;
        std::vector<DeviceAnswer> earlier, later;
        std::vector<RowChange> changes;
        std::vector<QByteArrayList> earlierIps;
        std::vector<QByteArray> missingIps;
    } cases[] = {
        {"first search", {}, {At("10.0.0.1", 1)}, {RowChange::New}, {{}}, {}},
        {"same device, same IP",
         {At("10.0.0.1", 1)},
         {At("10.0.0.1", 1)},
         {RowChange::Same},
         {{}},
         {}},
        {"moved, and another IP taken by a new MAC",
         {At("10.0.0.1", 1)},
         {At("10.0.0.2", 1), At("10.0.0.1", 2)},
         {RowChange::Moved, RowChange::New},
         {{"10.0.0.1"}, {}},
         {}},
        {"a MAC that answered from two IPs keeps one",
         {At("10.0.0.1", 1), At("10.0.0.2", 1)},
         {At("10.0.0.2", 1)},
         {RowChange::Same},
         {{}},
         {}},
        {"a MAC that now answers from a second IP too",
         {At("10.0.0.1", 1)},
         {At("10.0.0.1", 1), At("10.0.0.3", 1)},
         {RowChange::Same, RowChange::Moved},
         {{}, {"10.0.0.1"}},
         {}},
        {"gone from both its IPs, another stays",
         {At("10.0.0.1", 1), At("10.0.0.2", 1), At("10.0.0.5", 5)},
         {At("10.0.0.5", 5)},
         {RowChange::Same},
         {{}},
         {"10.0.0.1", "10.0.0.2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // In the moved case, MAC 1 answered from .1 and now answers from .2, so it is Moved with
        // earlier IP .1, while MAC 2 at .1 is New with no earlier IP.
        const SearchComparison comparison = CompareSearches(c.earlier, c.later);
        EXPECT_EQ(comparison.changes, c.changes);
        EXPECT_EQ(comparison.earlierIps, c.earlierIps);
        std::vector<QByteArray> missingIps;
        for (const DeviceAnswer& device : comparison.missing)
            missingIps.push_back(device.ip);
        EXPECT_EQ(missingIps, c.missingIps);
    }
}

}  // namespace
}  // namespace vistrek::testing
