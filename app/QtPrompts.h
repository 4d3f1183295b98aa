#pragma once

#include "Prompts.h"

namespace vistrek {

// The prompts a person answers: Qt's message boxes, dialogs and file picker.
class QtPrompts final : public Prompts {
public:
    int ShowMessage(QWidget* owner, const QString& text, Buttons buttons, Icon icon) override;
    int RunDialog(QDialog& dialog) override;
    QString PickOpenFile(QWidget* owner, const QString& filter,
                         const QString& defaultSuffix) override;
    QString PickSaveFile(QWidget* owner, const QString& filter,
                         const QString& defaultSuffix) override;
    bool OpenWithDesktop(const QString& target) override;
};

}  // namespace vistrek
