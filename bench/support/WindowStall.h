// The window's responsiveness as the benchmarks measure it: a 10 ms timer on
// the calling thread, and the longest gap between its ticks while work runs.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace vistrek::bench {

class WindowStall {
public:
    WindowStall()
    {
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, sinceTick_.restart()); });
    }

    void Start()
    {
        sinceTick_.start();
        tick_.start();
    }

    // The longest gap in milliseconds, the one still open included.
    qint64 Stop()
    {
        tick_.stop();
        return std::max(longest_, sinceTick_.elapsed());
    }

private:
    QTimer tick_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

}  // namespace vistrek::bench
