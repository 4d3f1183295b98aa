// Sensor bad-pixel detections: the Dead Point command, and the object the
// main window owns for the detections under way. Each detection calls the
// library on a thread of its own, which touches no widget; the result comes
// back to the user-interface thread, where it is shown over the main window,
// and is dropped once the window is gone or exiting.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace vistrek {

struct CommandContext;
class DiscoveryApi;
class Prompts;

struct BadPointRequest {
    char deviceIp[20];
    uint16_t badPointCount;
    uint16_t minAllowed;
    uint16_t maxAllowed;
};

class BadPointDetections : public QObject {
    Q_OBJECT
public:
    // Runs work on a thread of its own, or throws std::system_error when no
    // thread can be started. Empty: a detached std::thread.
    using StartThread = std::function<void(std::function<void()> work)>;

    BadPointDetections(DiscoveryApi& discovery, Prompts& prompts, QWidget* owner,
                       std::function<bool()> exiting, QObject* parent = nullptr,
                       StartThread startThread = {});
    // Waits for library calls under way, which the library's release ends
    // at once; no worker calls it afterwards, and no result is shown.
    ~BadPointDetections() override;

    // Runs one detection on a worker thread that owns its copy of `request`;
    // false when no thread could be started.
    bool Start(const BadPointRequest& request);
    // Shows a detection's outcome; the workers' results arrive here.
    void ShowResult(int result, const BadPointRequest& request);

    // Writes the status line without changing the window's status text.
    void SetStatusLine(const QString& text) { emit statusLineChanged(text); }

    struct Shared;

signals:
    void statusLineChanged(const QString& text);

private:
    Prompts& prompts_;
    QWidget* owner_;
    std::function<bool()> exiting_;
    StartThread startThread_;
    std::shared_ptr<Shared> shared_;
};

// The Dead Point command: the first checked row's device only.
void DetectDeadPoints(CommandContext& context, BadPointDetections& detections);

}  // namespace vistrek
