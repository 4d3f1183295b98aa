// The program's translations, compiled into it. English needs none: its texts
// are the source texts every tr() falls back to.
#pragma once

#include <memory>

class QLocale;
class QTranslator;

namespace vistrek::res {

// Installs the program's translation for `locale` (the system's at start) and
// returns it; it is removed again when the pointer goes. Null when the
// program has no translation for that locale.
std::unique_ptr<QTranslator> InstallTranslation(const QLocale& locale);

}  // namespace vistrek::res
