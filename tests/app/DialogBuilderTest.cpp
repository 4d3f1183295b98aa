// What the builder makes of every dialog template, whichever dialog class
// later fills it in.
#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "DialogBuilder.h"
#include "Resources.h"

namespace vistrek::testing {
namespace {

constexpr int kAllDialogs[] = {
    res::kAboutDialog,     res::kMainDialog,           res::kNetParamDialog,
    res::kResetModeDialog, res::kUpgradeFileDialog,    res::kBadPointsDialog,
    res::kLoginDialog,     res::kConnectedUsersDialog,
};

TEST(DialogBuilder, LabelsShowTheirTextsAsPlainText)
{
    // The status line and the dialogs' labels carry device texts; markup in
    // them must never become rich text with live links.
    for (int id : kAllDialogs) {
        SCOPED_TRACE(id);
        QDialog dialog;
        res::BuildDialog(*res::FindDialog(id), dialog);
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->pixmap().isNull())
                continue;  // the icon
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

TEST(DialogBuilder, TheFirstDefaultStyledButtonIsTheOneDefault)
{
    // The login template gives OK and Cancel the style alike: OK must win.
    for (int id : kAllDialogs) {
        SCOPED_TRACE(id);
        const res::DialogTemplate& dialogTemplate = *res::FindDialog(id);
        std::vector<int> expected;
        for (const res::ControlTemplate& c : dialogTemplate.controls)
            if (c.kind == res::ControlKind::PushButton && (c.style & res::kDefaultButton)) {
                expected.push_back(c.id);
                break;
            }
        QDialog dialog;
        res::BuildDialog(dialogTemplate, dialog);
        std::vector<int> defaults;
        for (const QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->isDefault())
                defaults.push_back(res::ControlId(*button));
        EXPECT_EQ(defaults, expected);
    }
}

}  // namespace
}  // namespace vistrek::testing
