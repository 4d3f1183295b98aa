// A clock and sleeper that tests move by hand: nothing waits for real time.
// A sleep advances the clock at once and is recorded, so tests see every
// wait a worker asked for.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "Clock.h"

namespace vistrek::testing {

class ManualClock final : public Clock, public Sleeper {
public:
    explicit ManualClock(QDateTime localTime = QDateTime(QDate(2024, 2, 29), QTime(5, 13, 14)))
        : localTime_(std::move(localTime))
    {
    }

    QDateTime LocalTime() const override
    {
        std::lock_guard lock(mutex_);
        return localTime_.addMSecs(elapsed_.count());
    }
    TimePoint Now() const override
    {
        std::lock_guard lock(mutex_);
        return TimePoint(elapsed_);
    }
    void SleepFor(std::chrono::milliseconds duration) override
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(duration);
        elapsed_ += duration;
    }

    void Advance(std::chrono::milliseconds duration)
    {
        std::lock_guard lock(mutex_);
        elapsed_ += duration;
    }
    std::vector<std::chrono::milliseconds> Sleeps() const
    {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    mutable std::mutex mutex_;
    QDateTime localTime_;
    std::chrono::milliseconds elapsed_{0};
    std::vector<std::chrono::milliseconds> sleeps_;
};

}  // namespace vistrek::testing
