// The remote-settings control: logs in to a device, shows its picture and
// stream settings in a window of its own, and writes back what the user
// changes.
#pragma once

#include <QWidget>

#include "RemoteParamPlugin.h"
#include "netclient.h"

class QDialog;

namespace vistrek {

class RemoteSettingsControl : public QWidget {
    Q_OBJECT
public:
    explicit RemoteSettingsControl(QWidget* parent = nullptr);

    Q_INVOKABLE int LinkServer(const QString& serverName, const QString& ip, qint16 dataPort,
                               const QString& userName, const QString& password);
};

class RemoteSettingsPlugin : public QObject, public RemoteParamPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VISTREK_REMOTE_PARAM_PLUGIN_IID)
    Q_INTERFACES(vistrek::RemoteParamPlugin)
public:
    QWidget* CreateControl(QWidget* parent) override;
};

}  // namespace vistrek
