#include "DeviceTableView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "ControlIds.h"
#include "DeviceTableModel.h"
#include "DialogBuilder.h"
#include "Resources.h"

namespace vistrek {
namespace {

// The items the menu adds after the resource's, which stay as they are; a
// zero command is a separator.
struct AddedMenuItem {
    int command;
    const char* text;  // English, translated in the table menu's context
};
constexpr AddedMenuItem kAddedMenuItems[] = {
    {0, nullptr},
    {kChangePasswordCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Change password...")},
    {0, nullptr},
    {kExportInventoryCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Export inventory...")},
    {kMissingDevicesCommand, QT_TRANSLATE_NOOP("vistrek::TableMenu", "Missing devices...")},
    {0, nullptr},
    {kRetryFailedUpgradesCommand,
     QT_TRANSLATE_NOOP("vistrek::TableMenu", "Retry failed upgrades...")},
};

// Horizontal dialog base unit of the resource font the column widths were made for.
constexpr double kResourceFontBaseX = 6.0;

}  // namespace

void SetUpDeviceTableView(QTableView& view, DeviceTableModel& model)
{
    view.setModel(&model);
    // The widths are pixels for the resource font; scale them with the font
    // actually used so "192.168.100.100" still fits beside its check box.
    const double scale = std::max(1.0, res::DialogBaseUnits(view.font()).x / kResourceFontBaseX);
    for (int column = 0; column < DeviceTableModel::kColumnCount; ++column)
        view.setColumnWidth(column, int(DeviceTableColumns()[column].width * scale));
    view.horizontalHeader()->setSectionsClickable(false);  // never re-sorted by hand
    view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view.horizontalHeader()->setHighlightSections(false);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
}

std::unique_ptr<QMenu> MakeDeviceTableMenu(QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    for (const res::MenuItemTemplate& item : res::LoadMenu(res::kTableMenu)) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
    }
    for (const res::ControlText& entry : res::TableMenuEnglishTexts())
        for (QAction* action : menu->actions())
            if (action->data().toInt() == entry.id)
                action->setText(QCoreApplication::translate(res::kTableMenuContext, entry.text));
    for (const AddedMenuItem& item : kAddedMenuItems) {
        if (item.command == 0)
            menu->addSeparator();
        else
            menu->addAction(QCoreApplication::translate(res::kTableMenuContext, item.text))
                ->setData(item.command);
    }
    return menu;
}

}  // namespace vistrek
