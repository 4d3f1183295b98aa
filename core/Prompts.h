// Every way the program asks the user something or hands something to the
// desktop goes through this seam, so tests can answer instead of a person.
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace vistrek {

class Prompts {
public:
    enum class Buttons { Ok, OkCancel };
    // The exclamation and the warning icon are one and the same.
    enum class Icon { Warning, Question };
    // Answers, numbered like the dialog results they stand for.
    enum Answer { kOk = 1, kCancel = 2 };

    virtual ~Prompts() = default;

    // A modal message box captioned with the application's name.
    virtual int ShowMessage(QWidget* owner, const QString& text, Buttons buttons, Icon icon) = 0;
    // Runs a dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int RunDialog(QDialog& dialog) = 0;
    // The system's open-file dialog; an empty result means the user cancelled.
    virtual QString PickOpenFile(QWidget* owner, const QString& filter,
                                 const QString& defaultSuffix) = 0;
    // The system's save-file dialog, same filter format; an empty result means
    // the user cancelled. Answered by cancelling where nobody saves files.
    virtual QString PickSaveFile(QWidget* /*owner*/, const QString& /*filter*/,
                                 const QString& /*defaultSuffix*/)
    {
        return {};
    }
    // Opens a web address or starts a program with the desktop's handler.
    virtual bool OpenWithDesktop(const QString& target) = 0;
};

}  // namespace vistrek
