#include "BlockingCall.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

namespace vistrek {

int RunBlockingCall(const std::function<int()>& call)
{
    QEventLoop loop;
    int result = 0;
    std::thread worker([&] {
        result = call();
        // Queued behind everything the call posted, so that is handled first.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}

}  // namespace vistrek
