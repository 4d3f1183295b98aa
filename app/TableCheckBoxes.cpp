/*
 * Toggles the device table's check boxes from the mouse and the keyboard without touching the
 * selection. It filters two objects: mouse events on the view's viewport and key presses on the
 * view itself. A left click on the check indicator in the IP column, or a plain Space on the
 * current row, flips that row through DeviceTableModel and consumes the event.
 */
#include "TableCheckBoxes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "DeviceTableModel.h"

namespace vistrek {

// Parented to the view, so it is destroyed with it; the two addresses are captured here for
// eventFilter to compare against.
TableCheckBoxes::TableCheckBoxes(QTableView& view, DeviceTableModel& table)
    : QObject(&view), view_(view), table_(table), viewport_(view.viewport()), viewObject_(&view)
{
    view.viewport()->installEventFilter(this);
    view.installEventFilter(this);
}

// Only addresses are compared, so no member of the watched object is called here.
bool TableCheckBoxes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_)
        return OnViewportMouse(event);
    if (watched == viewObject_)
        return OnKey(event);
    return false;
}

bool TableCheckBoxes::OnViewportMouse(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // Clicks anywhere outside the indicator return false and select the row as usual.
    const int row = RowOfCheckBoxAt(mouse->position().toPoint());
    if (row < 0)
        return false;
    // The view would select the row on the press; the box flips on release.
    if (type == QEvent::MouseButtonRelease) {
        table_.SetChecked(row, !table_.IsChecked(row));
        // Space and the arrow keys go on from the clicked row, as in a list
        // view, still without highlighting it.
        view_.setFocus(Qt::MouseFocusReason);
        // NoUpdate moves the current index to the toggled row and leaves the selection as it was.
        view_.selectionModel()->setCurrentIndex(table_.index(row, DeviceTableModel::kIpColumn),
                                                QItemSelectionModel::NoUpdate);
    }
    // Press and double-click on the box are swallowed too, so the view never acts on any part of
    // the click.
    return true;
}

bool TableCheckBoxes::OnKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int row = view_.currentIndex().row();
    // A modified Space such as Shift+Space still reaches the view; row is -1 when there is no
    // current index.
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier || row < 0)
        return false;
    table_.SetChecked(row, !table_.IsChecked(row));
    return true;
}

int TableCheckBoxes::RowOfCheckBoxAt(const QPoint& point) const
{
    const QModelIndex index = view_.indexAt(point);
    // Only the IP column carries a check box.
    if (!index.isValid() || index.column() != DeviceTableModel::kIpColumn)
        return -1;
    // Describes a checkable item in that cell and asks the view's style where it places the
    // indicator, so the hit area follows the style in use.
    QStyleOptionViewItem option;
    option.initFrom(view_.viewport());
    option.rect = view_.visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.font = view_.font();
    const QRect box =
        view_.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view_);
    return box.contains(point) ? index.row() : -1;
}

}  // namespace vistrek
