/*
 * Runs each bad-point detection on a worker thread and brings its outcome back to the owner's
 * thread. Start gives the worker its own copy of the request and a shared_ptr to Shared, so the
 * discovery reference, the gate and the receiver pointer outlive the BadPointDetections object. A
 * worker holds the gate shared across the library call. The destructor takes the gate exclusively
 * before clearing receiver, so it waits for calls under way, and later workers return without
 * calling the library. The result is queued to ShowResult, which shows either a results dialog or
 * a warning; DetectDeadPoints collects the limits and starts one detection for the first picked
 * row.
 */
#include "BadPointDetections.h"

#include <QDialog>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include "BadPointsDialog.h"
#include "CommandContext.h"
#include "ControlIds.h"
#include "DeviceLibraries.h"
#include "DeviceRecordText.h"
#include "DeviceTableModel.h"
#include "Prompts.h"
#include "RowPicking.h"

namespace vistrek {

struct BadPointDetections::Shared {
    DiscoveryApi& discovery;
    // Held shared by a library call; the owner's destructor takes it once,
    // exclusively, and clears `receiver`.
    std::shared_mutex gate;
    BadPointDetections* receiver;
};

BadPointDetections::BadPointDetections(DiscoveryApi& discovery, Prompts& prompts, QWidget* owner,
                                       std::function<bool()> exiting, QObject* parent,
                                       StartThread startThread)
    : QObject(parent),
      prompts_(prompts),
      owner_(owner),
      exiting_(std::move(exiting)),
      startThread_(std::move(startThread)),
      shared_(new Shared{discovery, {}, this})
{
    // A detached thread is never joined, so Start returns at once and the worker finishes on its
    // own.
    if (!startThread_)
        startThread_ = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
}

BadPointDetections::~BadPointDetections()
{
    // Blocks until every worker that holds the gate shared has left its library call, so none is
    // mid-call when the receiver is cleared.
    std::unique_lock closed(shared_->gate);
    shared_->receiver = nullptr;
    // Results already posted to this object are discarded with it.
}

bool BadPointDetections::Start(const BadPointRequest& request)
{
    try {
        // Capturing the shared_ptr by value keeps Shared alive for this worker even after the
        // owner is destroyed.
        startThread_([shared = shared_, request = request] {
            BadPointRequest own = request;  // the library may change any counter
            std::shared_lock hold(shared->gate);
            if (!shared->receiver)
                return;
            const int result = shared->discovery.DetectBadPoints(own.deviceIp, &own.badPointCount,
                                                                 &own.minAllowed, &own.maxAllowed);
            BadPointDetections* receiver = shared->receiver;
            if (!receiver)
                return;
            // Posted, not called: the owner's thread shows it, and only while
            // the owner exists.
            QMetaObject::invokeMethod(
                receiver, [receiver, result, own] { receiver->ShowResult(result, own); },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void BadPointDetections::ShowResult(int result, const BadPointRequest& request)
{
    if (exiting_ && exiting_())
        return;
    // A positive result shows, in a results-mode dialog, the counters the library wrote into the
    // worker's copy; zero or a negative result is shown as a code in a warning.
    if (result > 0) {
        BadPointsDialog dialog(prompts_, owner_,
                               {request.badPointCount, request.minAllowed, request.maxAllowed},
                               true);
        prompts_.RunDialog(dialog);
    } else {
        prompts_.ShowMessage(owner_, tr("Overtime(err_no): %1").arg(result), Prompts::Buttons::Ok,
                             Prompts::Icon::Warning);
    }
    SetStatusLine(tr("Detect done!"));
}

void DetectDeadPoints(CommandContext& context, BadPointDetections& detections)
{
    const std::vector<int> rows = PickRowsForCommand(context, kDeadPointCommand);
    if (rows.empty())
        return;
    BadPointsDialog input(context.prompts, context.owner);
    if (context.prompts.RunDialog(input) != QDialog::Accepted)
        return;
    const DeviceRecord* record = context.table.Record(rows.front());
    if (!record)
        return;
    BadPointRequest request;
    // Zeroing first leaves deviceIp and badPointCount defined before the limits and address are
    // filled in.
    std::memset(&request, 0, sizeof request);
    // The dialog caps the minimum at 10240 and the maximum at 1024, so both casts fit uint16_t.
    request.minAllowed = uint16_t(input.minAllowed);
    request.maxAllowed = uint16_t(input.maxAllowed);
    CopyText(request.deviceIp, record->ip);
    detections.SetStatusLine(
        detections.Start(request)
            ? BadPointDetections::tr("Detecting bad points....")
            : BadPointDetections::tr("Detect failed,cannot start the detection thread!"));
}

}  // namespace vistrek
