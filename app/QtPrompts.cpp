/*
 * Implements the Prompts interface with modal Qt widgets: message boxes titled with the
 * application name, caller-built dialogs, file pickers and opening a target on the desktop. Both
 * file pickers go through PickFile, which turns the pipe-separated filter string into Qt's
 * ";;"-joined name filters before showing the dialog.
 */
#include "QtPrompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace vistrek {
namespace {

// Only the two Prompts icons are mapped; any other value falls through to no icon.
QMessageBox::Icon ToQt(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    }
    return QMessageBox::NoIcon;
}

// "ITM Files(*.itm)|*.itm||" becomes "ITM Files(*.itm) (*.itm)": Qt reads the
// pattern from the last parentheses, whatever the name holds.
QString ToQtFilter(const QString& filter)
{
    // SkipEmptyParts drops the empty pieces a trailing "||" leaves, and the i + 1 bound drops a
    // name with no pattern, e.g. "A|*.a|B" gives the single entry "A (*.a)".
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return entries.join(QStringLiteral(";;"));
}

QString PickFile(QWidget* owner, const QString& filter, const QString& defaultSuffix,
                 QFileDialog::AcceptMode mode)
{
    QFileDialog picker(owner);
    // The list shows each filter's name as written, not its pattern once more.
    picker.setOption(QFileDialog::HideNameFilterDetails);
    picker.setNameFilter(ToQtFilter(filter));
    // Opening needs a file that exists; saving also accepts a new name.
    picker.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    picker.setAcceptMode(mode);
    picker.setDefaultSuffix(defaultSuffix);
    // A cancelled dialog or an empty selection returns an empty string, which callers take as no
    // choice.
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return {};
    return picker.selectedFiles().first();
}

}  // namespace

int QtPrompts::ShowMessage(QWidget* owner, const QString& text, Buttons buttons, Icon icon)
{
    QMessageBox box(
        ToQt(icon), QCoreApplication::applicationName(), text,
        buttons == Buttons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
        owner);
    // Texts may carry what a device reported; markup in them stays text.
    box.setTextFormat(Qt::PlainText);
    // Anything but Ok, closing the box included, counts as cancel.
    return box.exec() == QMessageBox::Ok ? kOk : kCancel;
}

int QtPrompts::RunDialog(QDialog& dialog)
{
    return dialog.exec();
}

QString QtPrompts::PickOpenFile(QWidget* owner, const QString& filter, const QString& defaultSuffix)
{
    return PickFile(owner, filter, defaultSuffix, QFileDialog::AcceptOpen);
}

QString QtPrompts::PickSaveFile(QWidget* owner, const QString& filter, const QString& defaultSuffix)
{
    return PickFile(owner, filter, defaultSuffix, QFileDialog::AcceptSave);
}

bool QtPrompts::OpenWithDesktop(const QString& target)
{
    // A target with a scheme separator goes to the URL handler; anything else is started as a
    // program, a relative path being resolved against the current directory.
    if (target.contains(QStringLiteral("://")))
        return QDesktopServices::openUrl(QUrl(target));
    return QProcess::startDetached(QFileInfo(target).absoluteFilePath(), {});
}

}  // namespace vistrek
