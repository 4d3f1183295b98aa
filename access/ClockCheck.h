// Syn Time's work: every server's clock set to the PC's and read back, off
// the window's thread, each row's offset in its tooltip and the largest
// beside the status line.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "device_records.h"

namespace vistrek {

class Clock;
struct CommandContext;

// Device minus PC in whole seconds (toward zero: a device's clock shows only
// whole seconds), both read as local wall time; none for a date that cannot be.
std::optional<qint64> ClockOffsetSeconds(const ClockReading& device, const QDateTime& pcLocal);

// Sets the clocks of the servers in `rows` (rows with a record) to the
// context's clock tick, reads them back and shows what they say; true when
// every server took the time.
bool SetAndCheckClocks(CommandContext& context, const Clock& pcClock, const std::vector<int>& rows);

}  // namespace vistrek
