// What the file dialog's rows ask the open-file picker for: each filter as
// the picker reads it, so its list shows the name alone.
#include <gtest/gtest.h>
#include <QPushButton>

#include "ControlIds.h"
#include "DialogBuilder.h"
#include "Prompts.h"
#include "QtPrinters.h"
#include "UpgradeFileDialog.h"

namespace vistrek::testing {
namespace {

// Keeps each picker request and cancels it.
class PickerRequests final : public Prompts {
public:
    QStringList asked;  // "filter / default suffix"

    int ShowMessage(QWidget*, const QString&, Buttons, Icon) override { return kOk; }
    int RunDialog(QDialog&) override { return 0; }
    QString PickOpenFile(QWidget*, const QString& filter, const QString& defaultSuffix) override
    {
        asked << filter + " / " + defaultSuffix;
        return {};
    }
    bool OpenWithDesktop(const QString&) override { return false; }
};

TEST(UpgradeFileDialogTest, EachViewButtonAsksForItsOwnFilter)
{
    PickerRequests prompts;
    UpgradeFileDialog dialog(prompts);
    res::Control<QPushButton>(dialog, kUpgradeRomBrowse)->click();
    res::Control<QPushButton>(dialog, kUpgradeItmBrowse)->click();
    EXPECT_EQ(prompts.asked, (QStringList{"ROM Files(*.rom)|*.rom|| / open ROM File",
                                          "ITM Files(*.itm)|*.itm|| / open ITM File"}));
}

}  // namespace
}  // namespace vistrek::testing
