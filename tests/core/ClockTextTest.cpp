/*
 * Checks that a clock reading built from a date and time formats as zero-padded text, packs into
 * ten bytes and numbers weekdays from Sunday as 1.
 */
#include <gtest/gtest.h>
#include <cstring>

#include "ClockText.h"

namespace vistrek {
namespace {

TEST(ClockText, FixedTimeGivesZeroPaddedTextAndTenPackedBytes)
{
    // 2014-03-04 was a Tuesday: weekday 3 when Sunday is 1.
    const ClockReading clock = MakeClockReading(QDateTime(QDate(2014, 3, 4), QTime(9, 5, 7)));
    EXPECT_EQ(FormatClock(clock), "2014-03-04 09:05:07");

    // The packed reading is compared byte by byte: four bytes of year, then one byte each for
    // month, day, weekday, hour, minute and second.
    uint8_t bytes[sizeof(ClockReading)];
    std::memcpy(bytes, &clock, sizeof bytes);
    const uint8_t expected[10] = {0xDE, 0x07, 0x00, 0x00, 3, 4, 3, 9, 5, 7};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
}

TEST(ClockText, WeekdayCountsFromSunday)
{
    const struct {
        QDate date;
        int weekday;
    } cases[] = {{QDate(2026, 12, 13), 1}, {QDate(2026, 12, 14), 2}, {QDate(2026, 12, 19), 7}};
    for (const auto& c : cases)
        EXPECT_EQ(MakeClockReading(QDateTime(c.date, QTime(0, 0))).weekday, c.weekday)
            << c.date.toString().toStdString();
}

}  // namespace
}  // namespace vistrek
