// The clock shown in the main window and sent to devices.
#pragma once

#include <QDateTime>
#include <QString>

#include "device_records.h"

namespace vistrek {

// Local time as a ClockReading; weekday 1 is Sunday.
ClockReading MakeClockReading(const QDateTime& localTime);
// "YYYY-MM-DD hh:mm:ss", zero-padded.
QString FormatClock(const ClockReading& clock);

}  // namespace vistrek
