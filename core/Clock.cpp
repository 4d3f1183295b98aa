/*
 * Backs the real clock: Qt's local wall time, steady monotonic time for intervals, and a sleep
 * that blocks the calling thread.
 */
#include "Clock.h"

#include <thread>

namespace vistrek {

QDateTime SystemClock::LocalTime() const
{
    return QDateTime::currentDateTime();
}

Clock::TimePoint SystemClock::Now() const
{
    return std::chrono::steady_clock::now();
}

void SystemClock::SleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

SystemClock& SystemClock::Instance()
{
    static SystemClock clock;
    return clock;
}

}  // namespace vistrek
