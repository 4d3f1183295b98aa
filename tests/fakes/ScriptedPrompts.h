// Answers the program's prompts from a script instead of a person, and keeps
// what was shown.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "Prompts.h"
#include "QtPrinters.h"

namespace vistrek::testing {

class ScriptedPrompts final : public Prompts {
public:
    struct Message {
        QString text;
        Buttons buttons;
        Icon icon;
    };
    // Fills in or inspects a dialog and returns its result.
    using DialogScript = std::function<int(QDialog&)>;

    std::vector<Message> messages;
    std::deque<int> messageAnswers;  // kOk once the script is used up
    std::deque<DialogScript> dialogScripts;
    int dialogsRun = 0;
    std::deque<QString> pickedFiles;
    struct SavePick {
        QString filter, defaultSuffix;
    };
    std::deque<QString> savedFiles;   // answers of the save-file picker
    std::vector<SavePick> savePicks;  // what it was asked
    std::vector<QString> opened;

    int ShowMessage(QWidget* owner, const QString& text, Buttons buttons, Icon icon) override;
    // A dialog nobody scripted fails the test and is cancelled.
    int RunDialog(QDialog& dialog) override;
    QString PickOpenFile(QWidget* owner, const QString& filter,
                         const QString& defaultSuffix) override;
    QString PickSaveFile(QWidget* owner, const QString& filter,
                         const QString& defaultSuffix) override;
    bool OpenWithDesktop(const QString& target) override;

    QStringList MessageTexts() const;
};

}  // namespace vistrek::testing
