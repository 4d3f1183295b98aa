#include "DeviceToolApp.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "DeviceLibraries.h"
#include "MainDialog.h"
#include "QtPrompts.h"
#include "RunTimeQuery.h"
#include "UpgradeLog.h"

namespace vistrek {

int DeviceToolApp::Run()
{
    // Run Time asks every checked device at once, a socket each.
    RaiseOpenFileLimit();
    BindResult bound = BindDeviceLibraries(QCoreApplication::applicationDirPath().toStdString());
    if (!bound.ok()) {
        std::fprintf(stderr, "vistrek: %s\n", bound.error.c_str());
        // Without a screen (offscreen platform) nobody could dismiss the box.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                                  QString::fromStdString(bound.error));
        return 1;
    }
    QtPrompts prompts;
    MainDialog dialog(*bound.libraries.discovery, *bound.libraries.netClient, prompts,
                      DefaultUpgradeLogPath());
    dialog.exec();
    return 0;
}

}  // namespace vistrek
