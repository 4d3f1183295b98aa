// The LAN search behind "Search": both discovery calls, each answer turned
// into a row while the search still runs.
#pragma once

#include <QObject>
#include <mutex>
#include <vector>

#include "DeviceAnswer.h"

class QWidget;

namespace vistrek {

class DeviceTableModel;
class DiscoveryApi;
class Prompts;

class DeviceSearch : public QObject {
    Q_OBJECT
public:
    DeviceSearch(DiscoveryApi& discovery, Prompts& prompts, DeviceTableModel& table,
                 QWidget& owner);

    // Runs the current search (2000 ms), then the older one (1000 ms). The
    // calls block a worker thread; answers become rows on this thread as they
    // arrive, and the window takes no user input meanwhile.
    void Run();

    // Called by the discovery library, on the searching thread.
    void Post(DeviceAnswer answer);

private:
    Q_INVOKABLE void AddPendingRows();
    bool RowsPending();

    DiscoveryApi& discovery_;
    Prompts& prompts_;
    DeviceTableModel& table_;
    QWidget& owner_;

    std::mutex mutex_;
    std::vector<DeviceAnswer> pending_;
    // One hand-over at a time: answers that come while the table is busy wait
    // for it together, so a large search costs one table update per batch.
    bool handOverQueued_ = false;
};

}  // namespace vistrek
