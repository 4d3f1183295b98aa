/*
 * Holds the program's dialog templates, string table and menu as constant data, and looks them up
 * by id. Each control line gives id, kind, x, y, width and height in dialog units, then the text
 * and optional style flags, in the order BuildDialog creates the controls. An id of -1 marks a
 * control that is never looked up. The English tables pair control ids with texts marked for
 * translation under a context, for SetControlTexts to set over the template texts.
 */
#include "Resources.h"

#include "ControlIds.h"

namespace vistrek::res {
namespace {

using K = ControlKind;

// The templates are tables: one control per line, as laid out.
// clang-format off

const DialogTemplate kMain{
    kMainDialog, "vistrek", 456, 244, "宋体", 9, true,
    {
        {kExitCommand, K::PushButton, 397, 201, 55, 17, "退出"},
        {kSearchCommand, K::PushButton, 271, 201, 55, 17, "搜索"},
        {kModifyCommand, K::PushButton, 73, 201, 55, 17, "修改"},
        {kBatchRestartCommand, K::PushButton, 73, 176, 55, 17, "批量重启"},
        {kBatchResetCommand, K::PushButton, 205, 176, 57, 17, "批量恢复"},
        {kBatchUpgradeCommand, K::PushButton, 139, 176, 55, 17, "批量升级"},
        {kOpenWebCommand, K::PushButton, 9, 176, 54, 17, "打开网页"},
        {kVersionInfoCommand, K::PushButton, 334, 175, 55, 17, "版本信息"},
        {kSyncTimeCommand, K::PushButton, 271, 176, 55, 17, "同步时间"},
        {kStatusControl, K::Static, 10, 228, 254, 12, "状态:", kVCentered},
        {kClockControl, K::Static, 314, 228, 82, 12, "", kCentered | kSunken},
        {kClockCaptionControl, K::Static, 269, 228, 44, 12, "系统时间", kCentered | kSunken},
        {kCheckUsersCommand, K::PushButton, 139, 201, 57, 17, "查看用户"},
        {kRemoteSetCommand, K::PushButton, 205, 201, 55, 17, "远程配置"},
        {kRemoteParamControl, K::HostedControl, 227, 183, 7, 6, "", kHidden},
        {kRunTimeCommand, K::PushButton, 9, 201, 54, 17, "运行时间"},
        {kDeviceTableControl, K::ListView, 9, 7, 439, 161, ""},
        {-1, K::HorizontalRule, 0, 224, 456, 1, "", kSunken},
        {kDeadPointCommand, K::PushButton, 397, 175, 52, 17, "坏点检测"},
        {kSelectAllCommand, K::PushButton, 334, 201, 55, 17, "全选"},
    }};

// The OK button is the dialog's only default-styled button, so BuildDialog makes it the default.
const DialogTemplate kAbout{
    kAboutDialog, "关于 vistrek", 235, 55, "宋体", 9, false,
    {
        {-1, K::Icon, 11, 17, 20, 20, ""},
        {-1, K::Static, 40, 10, 119, 8, "Vistrek_CN_V01.01.01.04"},
        {-1, K::Static, 40, 25, 119, 8, "2013-07-26"},
        {kOkButton, K::PushButton, 178, 7, 50, 14, "确定", kDefaultButton | kGroupStart},
    }};

// The group box comes late in the table. BuildDialog lowers it, so the labels and edits made
// before it stay clickable; the DNS label and edit come after it and are stacked above it anyway.
const DialogTemplate kNetParam{
    kNetParamDialog, "网络参数修改", 170, 207, "宋体", 10, false,
    {
        {kOkButton, K::PushButton, 35, 186, 34, 14, "确定", kDefaultButton},
        {kCancelButton, K::PushButton, 102, 186, 34, 14, "取消"},
        {kNetServerNameLabel, K::Static, 14, 20, 42, 8, "服务器名称:"},
        {kNetIpLabel, K::Static, 14, 35, 42, 8, "IP地址:"},
        {kNetMaskLabel, K::Static, 14, 52, 42, 8, "子网掩码:"},
        {kNetGatewayLabel, K::Static, 14, 70, 42, 8, "默认网关:"},
        {kNetMulticastLabel, K::Static, 14, 89, 42, 8, "多播地址:"},
        {kNetWebPortLabel, K::Static, 14, 124, 51, 8, "WEB端口:"},
        {kNetDataPortLabel, K::Static, 14, 142, 51, 8, "本地端口:"},
        {kNetMulticastPortLabel, K::Static, 14, 159, 50, 8, "多播端口:"},
        {kNetServerNameEdit, K::Edit, 66, 17, 84, 12, ""},
        {kNetIpEdit, K::Edit, 66, 33, 84, 12, ""},
        {kNetMaskEdit, K::Edit, 66, 50, 84, 12, ""},
        {kNetGatewayEdit, K::Edit, 66, 68, 84, 12, ""},
        {kNetMulticastEdit, K::Edit, 66, 86, 84, 12, ""},
        {kNetWebPortEdit, K::Edit, 66, 122, 45, 12, "", kNumber},
        {kNetDataPortEdit, K::Edit, 66, 140, 45, 12, "", kNumber},
        {kNetMulticastPortEdit, K::Edit, 66, 158, 45, 12, "", kNumber},
        {-1, K::GroupBox, 7, 7, 156, 172, ""},
        {-1, K::Static, 14, 106, 42, 8, "DNS:"},
        {kNetDnsEdit, K::Edit, 66, 103, 84, 12, ""},
    }};

// The group box comes first here, so every other control is already stacked above it; lowering it
// changes nothing.
const DialogTemplate kResetMode{
    kResetModeDialog, "选择模式", 202, 105, "MS Sans Serif", 10, false,
    {
        {-1, K::GroupBox, 7, 7, 188, 91, ""},
        {kResetNoteLabel, K::Static, 19, 56, 168, 21,
         "注意：除“设备名称”、“IP地址”外其他所有参数都将恢复到出厂值。", kTwoLines},
        {kResetPlainRadio, K::RadioButton, 20, 20, 77, 10, "恢复出厂设置", kGroupStart},
        {kResetDeepRadio, K::RadioButton, 19, 39, 77, 10, "深度恢复出厂设置"},
        {kOkButton, K::PushButton, 81, 77, 50, 14, "确定", kDefaultButton},
        {kCancelButton, K::PushButton, 138, 77, 50, 14, "取消"},
    }};

// OK and Cancel both carry kDefaultButton. BuildDialog makes only the first one, OK, the default.
const DialogTemplate kLogin{
    kLoginDialog, "", 131, 78, "MS Sans Serif", 10, false,
    {
        {kOkButton, K::PushButton, 11, 50, 50, 14, "OK", kDefaultButton},
        {kLoginUserLabel, K::Static, 8, 13, 46, 8, "用户名", kCentered},
        {kLoginPasswordLabel, K::Static, 8, 28, 47, 8, "密  码", kCentered},
        {kLoginUserEdit, K::Edit, 56, 7, 55, 14, ""},
        {kLoginPasswordEdit, K::Edit, 55, 26, 55, 14, "", kPassword},
        {kCancelButton, K::PushButton, 70, 50, 50, 14, "Cancel", kDefaultButton},
    }};

// The combo's 129-unit height is its open list; BuildDialog gives the closed box 12 units. The OK
// button starts hidden and the count edit disabled.
const DialogTemplate kConnectedUsers{
    kConnectedUsersDialog, "查看当前连接的用户IP", 173, 186, "MS Sans Serif", 10, false,
    {
        {kOkButton, K::PushButton, 20, 162, 50, 14, "强制断开", kDefaultButton | kHidden},
        {kCancelButton, K::PushButton, 93, 162, 50, 14, "退出"},
        {kUsersChannelLabel, K::Static, 8, 16, 31, 8, "通道选择"},
        {kUsersChannelCombo, K::ComboBox, 42, 13, 48, 129, ""},
        {kUsersCountEdit, K::Edit, 126, 14, 40, 14, "", kDisabled},
        {kUsersCountLabel, K::Static, 93, 16, 31, 8, "用户总数"},
        {kUsersList, K::ListView, 7, 29, 160, 128, ""},
    }};

// The two browse buttons have the same text and differ only by id, which is how they are told
// apart.
const DialogTemplate kUpgradeFile{
    kUpgradeFileDialog, "ITM文件选择", 255, 89, "MS Sans Serif", 10, false,
    {
        {kOkButton, K::PushButton, 65, 63, 50, 14, "确定", kDefaultButton},
        {kCancelButton, K::PushButton, 160, 63, 50, 14, "取消"},
        {kUpgradeItmLabel, K::Static, 24, 22, 56, 8, "升级ITM(*.itm)"},
        {kUpgradeItmEdit, K::Edit, 84, 20, 127, 14, ""},
        {kUpgradeItmBrowse, K::PushButton, 218, 20, 27, 14, "浏览"},
        {kUpgradeRomEdit, K::Edit, 84, 40, 127, 14, ""},
        {kUpgradeRomLabel, K::Static, 21, 43, 59, 8, "升级网页(*.rom)"},
        {kUpgradeRomBrowse, K::PushButton, 218, 40, 27, 14, "浏览"},
    }};

// The hidden count label and count edit lie over the same area as the advice label. Only the
// advice label shows until the hidden controls are shown.
const DialogTemplate kBadPoints{
    kBadPointsDialog, "坏点校验", 147, 86, "MS Sans Serif", 10, false,
    {
        {kOkButton, K::PushButton, 15, 62, 50, 14, "确定", kDefaultButton},
        {kCancelButton, K::PushButton, 82, 62, 50, 14, "取消"},
        {kBadPointsCountLabel, K::Static, 28, 41, 64, 8, "检测到的坏点数量:", kHidden},
        {kBadPointsMinLabel, K::Static, 13, 9, 79, 8, "允许静态坏点最小个数:"},
        {kBadPointsMaxLabel, K::Static, 13, 26, 79, 8, "允许静态坏点最大个数:"},
        {kBadPointsCountEdit, K::Edit, 95, 39, 42, 14, "", kReadOnly | kHidden},
        {kBadPointsMinEdit, K::Edit, 95, 7, 42, 14, ""},
        {kBadPointsMaxEdit, K::Edit, 95, 23, 42, 14, ""},
        {kBadPointsAdviceLabel, K::Static, 14, 40, 120, 17,
         "SENSOR坏点检测前请完全关闭光圈或遮黑镜头", kTwoLines},
    }};

// FindDialog walks this list in order, so the first template with a matching id wins. The order
// here does not follow the ids.
const DialogTemplate* const kDialogs[] = {&kUpgradeFile, &kBadPoints, &kMain, &kAbout, &kNetParam, &kResetMode, &kLogin,
                                          &kConnectedUsers};

// clang-format on

}  // namespace

const DialogTemplate* FindDialog(int id)
{
    for (const DialogTemplate* dialog : kDialogs)
        if (dialog->id == id)
            return dialog;
    return nullptr;
}

QString LoadString(int id)
{
    // Only kAboutString has a text; any other id gives an empty string.
    if (id == kAboutString)
        return QString::fromUtf8("关于 vistrek(&A)...");
    return {};
}

std::vector<MenuItemTemplate> LoadMenu(int id)
{
    // Only kTableMenu has items; the {0, ""} entries stand between groups of commands.
    if (id != kTableMenu)
        return {};
    return {
        {kSearchCommand, "搜索设备"},
        {kModifyCommand, "修改参数"},
        {0, ""},
        {kOpenWebCommand, "打开网页"},
        {kRemoteSetCommand, "远程配置"},
        {0, ""},
        {kSyncTimeCommand, "同步时间"},
        {kCheckUsersCommand, "查看用户"},
        {kVersionInfoCommand, "版本信息"},
        {0, ""},
        {kExitCommand, "退出"},
    };
}

std::span<const ControlText> MainDialogEnglishTexts()
{
    // QT_TRANSLATE_NOOP only marks the texts for the translation tools; they are translated later,
    // under the dialog's class name, which must equal this context.
    static constexpr ControlText texts[] = {
        {kOpenWebCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Open WEB")},
        {kBatchRestartCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "BatchRestart")},
        {kBatchResetCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "BatchReset")},
        {kBatchUpgradeCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "BatchUpgrade")},
        {kSyncTimeCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Syn Time")},
        {kVersionInfoCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Version Info")},
        {kDeadPointCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Dead Point")},
        {kRunTimeCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Run Time")},
        {kModifyCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Modify")},
        {kCheckUsersCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Check users")},
        {kRemoteSetCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Remote set")},
        {kSearchCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Search")},
        {kExitCommand, QT_TRANSLATE_NOOP("vistrek::MainDialog", "OUT")},
        {kClockCaptionControl, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Systemtime")},
        {kStatusControl, QT_TRANSLATE_NOOP("vistrek::MainDialog", "Status:")},
    };
    // The static array outlives the call, so the returned span stays valid.
    return texts;
}

std::span<const ControlText> TableMenuEnglishTexts()
{
    // Keyed by the same command ids as the items from LoadMenu; the separators have no entry.
    static constexpr ControlText texts[] = {
        {kSearchCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Search dev")},
        {kModifyCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Modify param")},
        {kOpenWebCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Open Web")},
        {kRemoteSetCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Remote Set")},
        {kSyncTimeCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Synchron time")},
        {kCheckUsersCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Check users")},
        {kVersionInfoCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Show version")},
        {kExitCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Exit")},
    };
    return texts;
}

}  // namespace vistrek::res
