/*
 * Finds a plugin in the given folder whose metadata identifier matches the remote-settings
 * interface. It asks that plugin for a control widget, parents the widget to the placeholder and
 * keeps it hidden. The control is held in a QPointer, so if the widget is destroyed the pointer
 * becomes null and the next EnsureControl searches again. LinkServer calls the control's method by
 * name through Qt's meta-object system, synchronously on the calling thread.
 */
#include "RemoteParamHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QMetaObject>
#include <QPluginLoader>
#include <QWidget>

#include "RemoteParamPlugin.h"

namespace vistrek {

RemoteParamHost::RemoteParamHost(QWidget& placeholder, QString pluginFolder)
    : placeholder_(placeholder), pluginFolder_(std::move(pluginFolder))
{
}

QString RemoteParamHost::DefaultPluginFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
}

void RemoteParamHost::Adopt(QWidget* control)
{
    // Reparenting ties the control's lifetime to the placeholder, and hiding it keeps it from
    // appearing in the window.
    control->setParent(&placeholder_);
    control->hide();
    control_ = control;
}

bool RemoteParamHost::EnsureControl(QString* why)
{
    // Once a control is held, the folder is not searched again.
    if (control_)
        return true;
    const QDir folder(pluginFolder_);
    // Set before the loop, so with no matching file the message names the folder. A later load
    // failure overwrites it, and the reason reported is the last failure.
    loadError_ =
        QCoreApplication::translate("vistrek::RemoteParamHost", "No remote settings control in %1.")
            .arg(folder.absolutePath());
    for (const QString& file : folder.entryList(QDir::Files)) {
        QPluginLoader loader(folder.absoluteFilePath(file));
        // The identifier is read from the file's metadata before any code of
        // it runs.
        if (loader.metaData().value(QStringLiteral("IID")).toString() !=
            QLatin1String(VISTREK_REMOTE_PARAM_PLUGIN_IID))
            continue;
        // instance() loads the library and creates its root object. The result is null when either
        // step fails or the object does not implement the interface.
        auto* plugin = qobject_cast<RemoteParamPlugin*>(loader.instance());
        if (!plugin) {
            loadError_ =
                QCoreApplication::translate("vistrek::RemoteParamHost",
                                            "The remote settings control %1 cannot be loaded: %2")
                    .arg(file, loader.errorString());
            continue;
        }
        // A plugin that returns no control lets the search go on to the next file.
        if (QWidget* control = plugin->CreateControl(&placeholder_)) {
            Adopt(control);
            return true;
        }
    }
    // why may be null when the caller does not need the reason.
    if (why)
        *why = loadError_;
    return false;
}

std::optional<int> RemoteParamHost::LinkServer(const char* serverName, const char* ip,
                                               uint16_t dataPort, const char* userName,
                                               const char* password)
{
    if (!control_)
        return std::nullopt;
    int result = 0;
    // The control's contract takes the port as qint16 (RemoteParamPlugin.h):
    // 40000 arrives as -25536.
    const auto port = static_cast<qint16>(dataPort);
    // invokeMethod returns false, with result untouched, when the control has no LinkServer whose
    // parameter types match these arguments exactly.
    const bool called = QMetaObject::invokeMethod(
        control_.data(), "LinkServer", Qt::DirectConnection, Q_RETURN_ARG(int, result),
        Q_ARG(QString, QString::fromUtf8(serverName)), Q_ARG(QString, QString::fromLatin1(ip)),
        Q_ARG(qint16, port), Q_ARG(QString, QString::fromUtf8(userName)),
        Q_ARG(QString, QString::fromUtf8(password)));
    if (!called)
        return std::nullopt;
    return result;
}

}  // namespace vistrek
