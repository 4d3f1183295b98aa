// The credentials prompt of the commands that log in to a device. Every
// instance starts with the default account; nothing is remembered between
// prompts.
#pragma once

#include <QDialog>
#include <QString>

#include "DeviceDefaults.h"

namespace vistrek {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    // The texts travel in 20-byte fields: the edits take 19 characters, and
    // callers cut what is longer in bytes at a character boundary.
    static constexpr int kMaxTextLength = 19;

    explicit LoginDialog(QWidget* parent = nullptr);

    QString userName = QString::fromLatin1(kDefaultAccount);
    QString password = QString::fromLatin1(kDefaultAccount);

    // Shows the members in the edits; called when the prompt opens.
    void showEvent(QShowEvent* event) override;
    // Takes both edits into the members, then closes with OK.
    void accept() override;

private:
    void ShowMembers();
};

}  // namespace vistrek
