// Syn Time's second half: every server's clock read back off the window's
// thread and compared with the PC's, each row's offset in its tooltip and the
// largest beside the status line.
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

// Reads the clocks of the servers in `rows` and shows what they say.
void CheckClocks(CommandContext& context, const Clock& pcClock, const std::vector<int>& rows);

}  // namespace vistrek
