#include <QApplication>

#include "CommandLine.h"
#include "DeviceToolApp.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = vistrek::AnswerInfoOptions(argc, argv))
        return *answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistrek"));
    return vistrek::DeviceToolApp().Run();
}
