// Time as a seam: the main window and the workers read the time and wait
// through these, so tests can drive them with a manual clock instead of
// waiting.
#pragma once

#include <QDateTime>
#include <chrono>

namespace vistrek {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    // The PC's local time, for what the user reads and devices are set to.
    virtual QDateTime LocalTime() const = 0;
    // Monotonic time, for intervals.
    virtual TimePoint Now() const = 0;
};

// How a worker thread waits between polls.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void SleepFor(std::chrono::milliseconds duration) = 0;
};

// The real clock and sleeper.
class SystemClock final : public Clock, public Sleeper {
public:
    QDateTime LocalTime() const override;
    TimePoint Now() const override;
    void SleepFor(std::chrono::milliseconds duration) override;
    // One for the whole process; it keeps no state.
    static SystemClock& Instance();
};

}  // namespace vistrek
