// Change password's prompt: the account to log in with (preset to the
// factory one), the new password twice, and the rule it must keep. OK stays
// disabled until the rule holds and both entries agree.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vistrek {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    QString UserName() const;
    QString CurrentPassword() const;
    QString NewPassword() const;
    // Closes with OK only while the rule holds, however OK was reached.
    void accept() override;
    // Empties the password edits, so the passwords stay no longer than needed.
    void Wipe();

private:
    QLineEdit* AddEdit(const QString& objectName, const QString& text, bool secret);
    void Recheck();

    QLineEdit* user_ = nullptr;
    QLineEdit* current_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace vistrek
