/*
 * A dialog built from a resource description that lets the user pick an ITM or a ROM file through
 * two browse buttons. Each successful browse fills its edit box and records, in isItm, the kind
 * picked last. Accept refuses to close until some browse has succeeded, then stores both edit
 * texts in itmPath and romPath.
 */
#include "UpgradeFileDialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "ControlIds.h"
#include "DialogBuilder.h"
#include "Prompts.h"

namespace vistrek {

UpgradeFileDialog::UpgradeFileDialog(Prompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts)
{
    res::BuildDialog(*res::FindDialog(res::kUpgradeFileDialog), *this);
    setWindowTitle(tr("ITM"));
    res::SetControlText(*this, kUpgradeItmLabel, tr("UP ITM(*.itm)"));
    res::SetControlText(*this, kUpgradeRomLabel, tr("UP WEB(*.rom)"));
    res::SetControlText(*this, kUpgradeItmBrowse, tr("View"));
    res::SetControlText(*this, kUpgradeRomBrowse, tr("View"));
    res::SetControlText(*this, kOkButton, tr("OK"));
    res::SetControlText(*this, kCancelButton, tr("CANCLE"));
    // The edits start from itmPath and romPath, which accept fills when the dialog closes.
    res::Control<QLineEdit>(*this, kUpgradeItmEdit)->setText(itmPath);
    res::Control<QLineEdit>(*this, kUpgradeRomEdit)->setText(romPath);
    connect(res::Control<QPushButton>(*this, kOkButton), &QPushButton::clicked, this,
            &UpgradeFileDialog::accept);
    connect(res::Control<QPushButton>(*this, kCancelButton), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(res::Control<QPushButton>(*this, kUpgradeItmBrowse), &QPushButton::clicked, this,
            &UpgradeFileDialog::OnBrowseItm);
    connect(res::Control<QPushButton>(*this, kUpgradeRomBrowse), &QPushButton::clicked, this,
            &UpgradeFileDialog::OnBrowseRom);
    res::FindControl(*this, kOkButton)->setFocus(Qt::OtherFocusReason);
}

void UpgradeFileDialog::Browse(const char* filter, const char* defaultExtension, int editId,
                               int itm)
{
    const QString path = prompts_.PickOpenFile(nullptr, QString::fromLatin1(filter),
                                               QString::fromLatin1(defaultExtension));
    // A cancelled pick returns an empty path, which leaves the previous choice and isItm as they
    // were.
    if (path.isEmpty())  // cancelled: nothing changes
        return;
    res::Control<QLineEdit>(*this, editId)->setText(path);
    // The last successful browse wins. Browsing ITM and then ROM leaves isItm at 0, even though
    // the ITM edit still shows its path.
    isItm = itm;
    fileChosen = 1;
}

void UpgradeFileDialog::OnBrowseItm()
{
    // The filter and the second text are passed to PickOpenFile unchanged, as Latin-1.
    Browse("ITM Files(*.itm)|*.itm||", "open ITM File", kUpgradeItmEdit, 1);
}

void UpgradeFileDialog::OnBrowseRom()
{
    Browse("ROM Files(*.rom)|*.rom||", "open ROM File", kUpgradeRomEdit, 0);
}

void UpgradeFileDialog::accept()
{
    // fileChosen is set only by Browse, so text in an edit box that did not come from a browse
    // does not count.
    if (!fileChosen) {
        prompts_.ShowMessage(this, tr("Please select upgrade file!"), Prompts::Buttons::Ok,
                             Prompts::Icon::Warning);
        return;
    }
    // Both texts are kept, whichever kind was chosen; isItm tells the caller which one to use.
    itmPath = res::Control<QLineEdit>(*this, kUpgradeItmEdit)->text();
    romPath = res::Control<QLineEdit>(*this, kUpgradeRomEdit)->text();
    QDialog::accept();
}

}  // namespace vistrek
