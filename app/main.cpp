#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include "CommandLine.h"
#include "DeviceToolApp.h"
#include "Translation.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = vistrek::AnswerInfoOptions(argc, argv))
        return *answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistrek"));
    // The system's language picks the texts; without a translation they stay English.
    const std::unique_ptr<QTranslator> translation =
        vistrek::res::InstallTranslation(QLocale::system());
    return vistrek::DeviceToolApp().Run();
}
