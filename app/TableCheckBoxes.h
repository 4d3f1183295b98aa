// Check boxes of the device table that tick without highlighting: a click on
// a row's box, or Space on the current row, flips the box and leaves the
// highlight as it was, so "checked" and "highlighted" stay independent.
#pragma once

#include <QObject>

class QTableView;

namespace vistrek {

class DeviceTableModel;

class TableCheckBoxes : public QObject {
    Q_OBJECT
public:
    TableCheckBoxes(QTableView& view, DeviceTableModel& table);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnViewportMouse(QEvent* event);
    bool OnKey(QEvent* event);
    // The row whose check box lies under this viewport point, or -1.
    int RowOfCheckBoxAt(const QPoint& point) const;

    QTableView& view_;
    DeviceTableModel& table_;
    // Kept as plain pointers: events still arrive while the view is being
    // destroyed, when its members must no longer be called.
    const QObject* viewport_;
    const QObject* viewObject_;
};

}  // namespace vistrek
