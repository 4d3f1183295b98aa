#include "BlockingCall.h"

#include <QEventLoop>
#include <QMetaObject>
#include <system_error>
#include <thread>

namespace vistrek {

int RunBlockingCall(const std::function<int()>& call)
{
    QEventLoop loop;
    int result = 0;
    std::thread worker;
    try {
        worker = std::thread([&] {
            result = call();
            // Queued behind everything the call posted, so that is handled first.
            // By name, so only Qt's own code crosses threads here.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return 0;  // no thread to call on: reported like a failed call
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}

}  // namespace vistrek
