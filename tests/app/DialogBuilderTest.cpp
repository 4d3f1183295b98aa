// What the builder makes of every dialog template, whichever dialog class
// later fills it in.
#include <gtest/gtest.h>
#include <QDialog>
#include <QLabel>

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

}  // namespace
}  // namespace vistrek::testing
