// The contract between the program and the remote-settings control, which is
// a plugin outside the program. The program finds the plugin by the interface
// identifier below, asks it for its control, hosts the control hidden and
// calls one method of it by name:
//
//     Q_INVOKABLE int LinkServer(QString serverName, QString ip, qint16 dataPort,
//                                QString userName, QString password);
//
// LinkServer runs on the user-interface thread, shows the control's own window
// for the device and returns when the user closes it: non-zero when the
// device was reached and every change the user applied was taken.
#pragma once

#include <QtPlugin>

class QWidget;

namespace vistrek {

class RemoteParamPlugin {
public:
    virtual ~RemoteParamPlugin() = default;
    // A new control, owned by `parent`.
    virtual QWidget* CreateControl(QWidget* parent) = 0;
};

}  // namespace vistrek

#define VISTREK_REMOTE_PARAM_PLUGIN_IID "org.vistrek.RemoteParamControl/1"
Q_DECLARE_INTERFACE(vistrek::RemoteParamPlugin, VISTREK_REMOTE_PARAM_PLUGIN_IID)
