/*
 * Turns a local time into the clock reading that devices take, and formats a reading as
 * zero-padded text.
 */
#include "ClockText.h"

namespace vistrek {

ClockReading MakeClockReading(const QDateTime& localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    ClockReading clock{};
    clock.year = date.year();
    clock.month = uint8_t(date.month());
    clock.day = uint8_t(date.day());
    // Qt counts Monday 1 to Sunday 7; modulo 7 plus 1 maps Sunday 7 to 1, Monday 1 to 2 and
    // Saturday 6 to 7.
    clock.weekday = uint8_t(date.dayOfWeek() % 7 + 1);  // Qt: Monday 1 .. Sunday 7
    clock.hour = uint8_t(time.hour());
    clock.minute = uint8_t(time.minute());
    clock.second = uint8_t(time.second());
    return clock;
}

QString FormatClock(const ClockReading& clock)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", int(clock.year), clock.month,
                             clock.day, clock.hour, clock.minute, clock.second);
}

}  // namespace vistrek
