// The device table's view: its look and its context menu, kept with the
// table rather than in the window that hosts it.
#pragma once

#include <QMenu>
#include <memory>

class QTableView;
class QWidget;

namespace vistrek {

class DeviceTableModel;

// Shows `model` in `view` with the columns' widths, a header that never
// re-sorts, and rows as high as the font needs.
void SetUpDeviceTableView(QTableView& view, DeviceTableModel& model);

// The table's context menu (menu 144) with its English texts, then Change
// password, the inventory's items and the upgrade's retry; each item carries
// its command id.
std::unique_ptr<QMenu> MakeDeviceTableMenu(QWidget* parent);

}  // namespace vistrek
