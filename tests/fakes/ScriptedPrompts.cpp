/*
 * Plays back a scripted answer to each prompt the program raises and records what it showed or
 * asked. Each queue is consumed front-first, and each kind of prompt has its own answer once its
 * queue is empty: kOk for messages, an empty path for file pickers, a failed test and rejection
 * for dialogs.
 */
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace vistrek::testing {

int ScriptedPrompts::ShowMessage(QWidget*, const QString& text, Buttons buttons, Icon icon)
{
    messages.push_back({text, buttons, icon});
    if (messageAnswers.empty())
        return kOk;
    const int answer = messageAnswers.front();
    messageAnswers.pop_front();
    return answer;
}

int ScriptedPrompts::RunDialog(QDialog& dialog)
{
    ++dialogsRun;
    if (dialogScripts.empty()) {
        ADD_FAILURE() << "a dialog nobody scripted was run";
        return 0;  // QDialog::Rejected, without reaching for widgets
    }
    // The script leaves the queue before it runs, so a script that opens a further dialog reaches
    // the next script.
    DialogScript script = std::move(dialogScripts.front());
    dialogScripts.pop_front();
    return script(dialog);
}

namespace {

QString TakeFirst(std::deque<QString>& files)
{
    if (files.empty())
        return {};
    QString file = files.front();
    files.pop_front();
    return file;
}

}  // namespace

QString ScriptedPrompts::PickOpenFile(QWidget*, const QString&, const QString&)
{
    return TakeFirst(pickedFiles);
}

QString ScriptedPrompts::PickSaveFile(QWidget*, const QString& filter, const QString& defaultSuffix)
{
    savePicks.push_back({filter, defaultSuffix});
    return TakeFirst(savedFiles);
}

bool ScriptedPrompts::OpenWithDesktop(const QString& target)
{
    opened.push_back(target);
    return true;
}

QStringList ScriptedPrompts::MessageTexts() const
{
    QStringList texts;
    for (const Message& message : messages)
        texts << message.text;
    return texts;
}

}  // namespace vistrek::testing
