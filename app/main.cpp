#include <QApplication>

#include "DeviceToolApp.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistrek"));
    return vistrek::DeviceToolApp().Run();
}
