// The one place where the ids' numbers are written out a second time: they
// must match the dialog templates, and the templates must hold them.
#include <gtest/gtest.h>

#include "ControlIds.h"
#include "Resources.h"

namespace vistrek::testing {
namespace {

// An id constant, the number it must equal, and the kind of control the main dialog template must
// hold under that id.
struct IdCase {
    int id;
    int number;
    res::ControlKind kind;
};

// A linear search over the template's controls that gives the first control with that id, or null
// if there is none.
const res::ControlTemplate* FindIn(const res::DialogTemplate& dialog, int id)
{
    for (const res::ControlTemplate& control : dialog.controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

// Each case ties a main-window id to its number and to the kind of control the main dialog
// template declares for it. A renumbered constant or a changed template both fail here.
TEST(ControlIds, MainWindowIdsHaveTheirNumbersAndTheirControls)
{
    using K = res::ControlKind;
    const IdCase cases[] = {
        {kDeviceTableControl, 1000, K::ListView},      {kSearchCommand, 1001, K::PushButton},
        {kModifyCommand, 1002, K::PushButton},         {kBatchRestartCommand, 1003, K::PushButton},
        {kBatchResetCommand, 1005, K::PushButton},     {kVersionInfoCommand, 1006, K::PushButton},
        {kDeadPointCommand, 1007, K::PushButton},      {kBatchUpgradeCommand, 1011, K::PushButton},
        {kOpenWebCommand, 1012, K::PushButton},        {kStatusControl, 1016, K::Static},
        {kExitCommand, 1017, K::PushButton},           {kClockControl, 1018, K::Static},
        {kClockCaptionControl, 1019, K::Static},       {kSyncTimeCommand, 1020, K::PushButton},
        {kCheckUsersCommand, 1028, K::PushButton},     {kRemoteSetCommand, 1030, K::PushButton},
        {kRemoteParamControl, 1098, K::HostedControl}, {kRunTimeCommand, 1100, K::PushButton},
        {kSelectAllCommand, 1120, K::PushButton},
    };
    // FindDialog's result is dereferenced directly, so this test needs the main dialog template to
    // exist.
    const res::DialogTemplate& main = *res::FindDialog(res::kMainDialog);
    for (const IdCase& c : cases) {
        // Checks the constant against the written number, then checks that the template holds a
        // control of the expected kind under that id.
        EXPECT_EQ(c.id, c.number);
        const res::ControlTemplate* control = FindIn(main, c.id);
        // ASSERT ends the test at the first id with no control and names its number.
        ASSERT_NE(control, nullptr) << c.number;
        EXPECT_EQ(control->kind, c.kind) << c.number;
    }
    EXPECT_EQ(kMacToolCommand, 1013) << "no control: reached only through the dispatch table";
    EXPECT_EQ(kAboutCommand, 16);
}

TEST(ControlIds, DialogIdsHaveTheirNumbers)
{
    // Only the values are checked here, against no template. The same number recurs across
    // dialogs, as 1007 does for kNetMulticastEdit and kLoginUserLabel, or 1009 for
    // kNetDataPortEdit and kLoginUserEdit.
    const std::pair<int, int> cases[] = {
        {kOkButton, 1},
        {kCancelButton, 2},
        {kNetServerNameEdit, 1003},
        {kNetIpEdit, 1004},
        {kNetMaskEdit, 1005},
        {kNetGatewayEdit, 1006},
        {kNetMulticastEdit, 1007},
        {kNetWebPortEdit, 1008},
        {kNetDataPortEdit, 1009},
        {kNetMulticastPortEdit, 1010},
        {kNetDnsEdit, 1011},
        {kNetServerNameLabel, 1021},
        {kNetIpLabel, 1035},
        {kNetMaskLabel, 1037},
        {kNetGatewayLabel, 1038},
        {kNetMulticastLabel, 1041},
        {kNetWebPortLabel, 1042},
        {kNetDataPortLabel, 1043},
        {kNetMulticastPortLabel, 1044},
        {kResetPlainRadio, 1121},
        {kResetDeepRadio, 1122},
        {kResetNoteLabel, 1123},
        {kLoginUserLabel, 1007},
        {kLoginPasswordLabel, 1008},
        {kLoginUserEdit, 1009},
        {kLoginPasswordEdit, 1010},
        {kUpgradeItmLabel, 1013},
        {kUpgradeItmEdit, 1014},
        {kUpgradeItmBrowse, 1015},
        {kUpgradeRomEdit, 1016},
        {kUpgradeRomLabel, 1017},
        {kUpgradeRomBrowse, 1018},
        {kBadPointsCountEdit, 1113},
        {kBadPointsMinEdit, 1114},
        {kBadPointsCountLabel, 1115},
        {kBadPointsMaxLabel, 1116},
        {kBadPointsMinLabel, 1117},
        {kBadPointsAdviceLabel, 1118},
        {kBadPointsMaxEdit, 1027},
    };
    for (const auto& [id, number] : cases)
        EXPECT_EQ(id, number);
}

}  // namespace
}  // namespace vistrek::testing
