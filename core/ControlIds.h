// Identifiers of the main window's controls and commands, of the table's menu
// and of the other dialogs' controls. Buttons and menu items share one number
// per command, so the dispatch table serves both.
#pragma once

namespace vistrek {

// Commands, each the id of its button in the main window and of its item in
// the table's menu.
enum Command : int {
    kSearchCommand = 1001,
    kModifyCommand = 1002,
    kBatchRestartCommand = 1003,
    kBatchResetCommand = 1005,
    kVersionInfoCommand = 1006,
    kDeadPointCommand = 1007,
    kBatchUpgradeCommand = 1011,
    kOpenWebCommand = 1012,
    kMacToolCommand = 1013,
    kExitCommand = 1017,
    kSyncTimeCommand = 1020,
    kCheckUsersCommand = 1028,
    kRemoteSetCommand = 1030,
    kRunTimeCommand = 1100,
    kSelectAllCommand = 1120,
    kAboutCommand = 16,  // system-menu entry
};

// Controls of the main window that are not commands.
enum MainControl : int {
    kDeviceTableControl = 1000,
    kStatusControl = 1016,
    kClockControl = 1018,
    kClockCaptionControl = 1019,
    kRemoteParamControl = 1098,
};

// Buttons every dialog shares.
enum DialogButton : int {
    kOkButton = 1,
    kCancelButton = 2,
};

// Network parameter dialog.
enum NetParamControl : int {
    kNetServerNameLabel = 1021,
    kNetIpLabel = 1035,
    kNetMaskLabel = 1037,
    kNetGatewayLabel = 1038,
    kNetMulticastLabel = 1041,
    kNetWebPortLabel = 1042,
    kNetDataPortLabel = 1043,
    kNetMulticastPortLabel = 1044,
    kNetServerNameEdit = 1003,
    kNetIpEdit = 1004,
    kNetMaskEdit = 1005,
    kNetGatewayEdit = 1006,
    kNetMulticastEdit = 1007,
    kNetWebPortEdit = 1008,
    kNetDataPortEdit = 1009,
    kNetMulticastPortEdit = 1010,
    kNetDnsEdit = 1011,
};

// Reset mode dialog.
enum ResetModeControl : int {
    kResetPlainRadio = 1121,
    kResetDeepRadio = 1122,
    kResetNoteLabel = 1123,
};

// Login prompt.
enum LoginControl : int {
    kLoginUserLabel = 1007,
    kLoginPasswordLabel = 1008,
    kLoginUserEdit = 1009,
    kLoginPasswordEdit = 1010,
};

// Connected-users viewer.
enum ConnectedUsersControl : int {
    kUsersList = 1000,
    kUsersChannelLabel = 1013,
    kUsersCountLabel = 1021,
    kUsersCountEdit = 1025,
    kUsersChannelCombo = 1029,
};

// Upgrade file dialog.
enum UpgradeFileControl : int {
    kUpgradeItmLabel = 1013,
    kUpgradeItmEdit = 1014,
    kUpgradeItmBrowse = 1015,
    kUpgradeRomEdit = 1016,
    kUpgradeRomLabel = 1017,
    kUpgradeRomBrowse = 1018,
};

// Bad points dialog.
enum BadPointsControl : int {
    kBadPointsCountEdit = 1113,
    kBadPointsMinEdit = 1114,
    kBadPointsCountLabel = 1115,
    kBadPointsMaxLabel = 1116,
    kBadPointsMinLabel = 1117,
    kBadPointsAdviceLabel = 1118,
    kBadPointsMaxEdit = 1027,
};

// Commands the table's menu adds after the resource's, numbered apart from
// the resource's ids.
enum AddedMenuCommand : int {
    kExportInventoryCommand = 1201,
    kMissingDevicesCommand = 1202,
    kRetryFailedUpgradesCommand = 1203,
    kChangePasswordCommand = 1210,
};

}  // namespace vistrek
