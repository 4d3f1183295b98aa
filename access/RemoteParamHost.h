// Hosts the remote-settings control, hidden, in place of the main window's
// control 1098, and calls its LinkServer method by name.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace vistrek {

class RemoteParamHost {
public:
    // The control is looked for in `pluginFolder` and placed in `placeholder`.
    RemoteParamHost(QWidget& placeholder, QString pluginFolder);

    // Loads the plugin the first time; false, with the reason, when there is
    // no control to host.
    bool EnsureControl(QString* why);
    // Hosts a control given directly instead of one from a plugin.
    void Adopt(QWidget* control);

    // LinkServer's result, or nothing when the call could not be made.
    std::optional<int> LinkServer(const char* serverName, const char* ip, uint16_t dataPort,
                                  const char* userName, const char* password);

    // Where the program keeps its plugins: "plugins" beside the executable.
    static QString DefaultPluginFolder();

private:
    QWidget& placeholder_;
    QString pluginFolder_;
    QPointer<QWidget> control_;
    QString loadError_;
};

}  // namespace vistrek
