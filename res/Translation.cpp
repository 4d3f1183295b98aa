#include "Translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace vistrek::res {

std::unique_ptr<QTranslator> InstallTranslation(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    // Tries the locale's UI languages in turn: zh_CN finds vistrek_zh_CN.qm.
    if (!translator->load(locale, QStringLiteral("vistrek"), QStringLiteral("_"),
                          QStringLiteral(":/translations")))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

}  // namespace vistrek::res
