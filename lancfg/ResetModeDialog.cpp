/*
 * Shows a choice between mode 0 and mode 1 built from the resource description. Clicking either
 * radio button stores the checked one in `mode` and swaps the note label's text, and OK reads the
 * buttons once more before closing.
 */
#include "ResetModeDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ControlIds.h"
#include "DialogBuilder.h"

namespace vistrek {

ResetModeDialog::ResetModeDialog(QWidget* parent) : QDialog(parent)
{
    res::BuildDialog(*res::FindDialog(res::kResetModeDialog), *this);
    // `mode` still holds its initial 0 here, so the plain radio starts checked; the note label
    // keeps the resource's text until the first click.
    res::Control<QRadioButton>(*this, kResetPlainRadio)->setChecked(mode == 0);
    res::Control<QRadioButton>(*this, kResetDeepRadio)->setChecked(mode == 1);
    for (int id : {kResetPlainRadio, kResetDeepRadio})
        connect(res::Control<QRadioButton>(*this, id), &QRadioButton::clicked, this,
                &ResetModeDialog::OnModeClicked);
    connect(res::Control<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &ResetModeDialog::accept);
    connect(res::Control<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &QDialog::reject);
}

QString ResetModeDialog::NoteFor(int mode)
{
    // Every mode other than 1 gets the plain-restore note, including the -1 that CheckedRadio
    // gives when neither button is checked.
    return mode == 1
               ? QString::fromUtf8("注意：所有参数都将恢复到出厂值。")
               : QString::fromUtf8("注意：除“设备名称”、“IP地址”外其他所有参数都将恢复到出厂值。");
}

int ResetModeDialog::CheckedRadio() const
{
    if (res::Control<QRadioButton>(*this, kResetPlainRadio)->isChecked())
        return 0;
    if (res::Control<QRadioButton>(*this, kResetDeepRadio)->isChecked())
        return 1;
    return -1;
}

void ResetModeDialog::OnModeClicked()
{
    mode = CheckedRadio();
    res::Control<QLabel>(*this, kResetNoteLabel)->setText(NoteFor(mode));
}

void ResetModeDialog::accept()
{
    mode = CheckedRadio();
    QDialog::accept();
}

}  // namespace vistrek
