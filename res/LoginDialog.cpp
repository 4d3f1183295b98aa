/*
 * Builds the credentials prompt from its dialog template and keeps the public userName and
 * password members in step with the two edits: the constructor and each show copy the members into
 * the edits, and OK copies the edits back before closing, while Cancel leaves the members as they
 * were.
 */
#include "LoginDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "DialogBuilder.h"

namespace vistrek {

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent)
{
    res::BuildDialog(*res::FindDialog(res::kLoginDialog), *this);
    setWindowTitle(tr("LOGIN"));
    res::SetControlText(*this, kLoginUserLabel, tr("Username:"));
    res::SetControlText(*this, kLoginPasswordLabel, tr("Password:"));
    for (int id : {kLoginUserEdit, kLoginPasswordEdit})
        res::Control<QLineEdit>(*this, id)->setMaxLength(kMaxTextLength);
    connect(res::Control<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &LoginDialog::accept);
    connect(res::Control<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &QDialog::reject);
    ShowMembers();
}

void LoginDialog::ShowMembers()
{
    res::Control<QLineEdit>(*this, kLoginPasswordEdit)->setText(password);
    res::Control<QLineEdit>(*this, kLoginUserEdit)->setText(userName);
}

void LoginDialog::showEvent(QShowEvent* event)
{
    ShowMembers();
    // The first tab stop: Enter at once accepts the preset account.
    res::FindControl(*this, kOkButton)->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void LoginDialog::accept()
{
    // Read before QDialog::accept, so the members already hold the typed texts when the caller's
    // exec() returns.
    password = res::Control<QLineEdit>(*this, kLoginPasswordEdit)->text();
    userName = res::Control<QLineEdit>(*this, kLoginUserEdit)->text();
    QDialog::accept();
}

}  // namespace vistrek
