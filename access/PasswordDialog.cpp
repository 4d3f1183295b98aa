/*
 * Builds the change-password prompt and keeps its OK button in step with what is typed. Every
 * edit's textChanged signal runs Recheck, which finds the first problem with the entries, shows
 * it, and enables OK only when there is none. The caller runs the dialog, reads the user name and
 * the two passwords, and then calls Wipe. Wipe empties the password edits but leaves the user
 * name.
 */
#include "PasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DeviceDefaults.h"
#include "LoginDialog.h"
#include "PasswordRule.h"

namespace vistrek {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Change password"));
    auto* layout = new QVBoxLayout(this);
    auto* rule = new QLabel(PasswordRuleText(), this);
    rule->setObjectName(QStringLiteral("ruleLabel"));
    rule->setWordWrap(true);
    layout->addWidget(rule);

    auto* form = new QFormLayout;
    const QString factory = QString::fromLatin1(kDefaultAccount);
    // The user name and current password both start as the factory account text, so a device still
    // on factory settings needs only the new password typed twice.
    user_ = AddEdit(QStringLiteral("userEdit"), factory, false);
    current_ = AddEdit(QStringLiteral("currentPasswordEdit"), factory, true);
    new_ = AddEdit(QStringLiteral("newPasswordEdit"), {}, true);
    confirm_ = AddEdit(QStringLiteral("confirmPasswordEdit"), {}, true);
    form->addRow(tr("User name:"), user_);
    form->addRow(tr("Current password:"), current_);
    form->addRow(tr("New password:"), new_);
    form->addRow(tr("New password again:"), confirm_);
    layout->addLayout(form);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problemLabel"));
    problem_->setTextFormat(Qt::PlainText);
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Focus goes to the new password, the first edit that has no preset text.
    new_->setFocus(Qt::OtherFocusReason);
    // Run once here because no textChanged has fired yet. With the new password empty, the length
    // rule fails (0 bytes is under the minimum), so OK starts disabled.
    Recheck();
}

QLineEdit* PasswordDialog::AddEdit(const QString& objectName, const QString& text, bool secret)
{
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(objectName);
    // The same cap as the login prompt, so no edit can hold a text that the rule's upper bound
    // would refuse only later.
    edit->setMaxLength(LoginDialog::kMaxTextLength);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    connect(edit, &QLineEdit::textChanged, this, &PasswordDialog::Recheck);
    return edit;
}

void PasswordDialog::Recheck()
{
    // Only one problem is reported, in this order: the rule's first fault, then a mismatch between
    // the two new entries, then an empty user name.
    QString problem = PasswordFaultText(CheckNewPassword(user_->text(), new_->text()));
    if (problem.isEmpty() && new_->text() != confirm_->text())
        problem = tr("The two new passwords differ.");
    if (problem.isEmpty() && user_->text().isEmpty())
        problem = tr("The user name is empty.");
    // Nothing typed yet is no fault to point out.
    problem_->setText(new_->text().isEmpty() ? QString() : problem);
    // OK follows the problem even while the label stays blank, so an empty new password still
    // keeps OK disabled.
    ok_->setEnabled(problem.isEmpty());
}

void PasswordDialog::accept()
{
    // Enter in an edit reaches accept without the button, so the button's state is checked again
    // here.
    if (ok_->isEnabled())
        QDialog::accept();
}

QString PasswordDialog::UserName() const
{
    return user_->text();
}
QString PasswordDialog::CurrentPassword() const
{
    return current_->text();
}
QString PasswordDialog::NewPassword() const
{
    return new_->text();
}

void PasswordDialog::Wipe()
{
    // The user name is not cleared; only the three password texts are emptied.
    for (QLineEdit* edit : {current_, new_, confirm_})
        edit->clear();
}

}  // namespace vistrek
