// The program's resources as data: dialog templates (controls by id, in
// dialog units, in tab order), strings, menus and the icon.
#pragma once

#include <span>

#include <QString>
#include <vector>

class QIcon;

namespace vistrek::res {

enum class ControlKind {
    PushButton,
    Static,
    Edit,
    ListView,
    GroupBox,
    RadioButton,
    ComboBox,
    Icon,
    HorizontalRule,
    HostedControl,  // placeholder for a control hosted from outside the program
};

// Styles of a control, as flags.
enum ControlStyle : unsigned {
    kDefault = 0,
    kDefaultButton = 1u << 0,
    kCentered = 1u << 1,
    kVCentered = 1u << 2,
    kSunken = 1u << 3,
    kHidden = 1u << 4,
    kDisabled = 1u << 5,
    kReadOnly = 1u << 6,
    kNumber = 1u << 7,
    kPassword = 1u << 8,
    kGroupStart = 1u << 9,
    kTwoLines = 1u << 10,
};

struct ControlTemplate {
    int id;  // -1: no identifier
    ControlKind kind;
    int x, y, width, height;  // dialog units
    const char* text;         // UTF-8 resource text
    unsigned style = kDefault;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width, height;  // dialog units
    const char* fontFace;
    int fontPoints;
    bool minimizeBox;
    std::vector<ControlTemplate> controls;  // resource order = tab order
};

struct MenuItemTemplate {
    int command;  // 0: separator
    const char* text;
};

enum : int {
    kAboutDialog = 100,
    kMainDialog = 102,
    kNetParamDialog = 129,
    kResetModeDialog = 145,
    kUpgradeFileDialog = 105,
    kBadPointsDialog = 113,
    kLoginDialog = 104,
    kConnectedUsersDialog = 107,
    kAboutString = 101,
    kTableMenu = 144,
    kMainIcon = 128,
};

// A text set over a control's or menu item's resource text at run time, by
// id: the English source text, marked for translation where its table is.
// A translation gives the control's resource text back.
struct ControlText {
    int id;
    const char* text;
};
// The main window's English texts over its Chinese resource texts, in the
// order they are set; "全选" (select all) keeps its resource text. They are
// translated in the window's class context ("vistrek::MainDialog").
std::span<const ControlText> MainDialogEnglishTexts();
// The table menu's English texts, by command id, translated in this context.
std::span<const ControlText> TableMenuEnglishTexts();
inline constexpr char kTableMenuContext[] = "vistrek::TableMenu";

// nullptr when there is no dialog of that id.
const DialogTemplate* FindDialog(int id);
// Empty when there is no string of that id.
QString LoadString(int id);
// The one pop-up of a menu resource; empty when there is no such menu.
std::vector<MenuItemTemplate> LoadMenu(int id);
// Icon 128, drawn by the program itself.
QIcon LoadIcon(int id);

}  // namespace vistrek::res
