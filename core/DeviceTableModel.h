// The device table's rows: label, cells, check box, and the DeviceRecord each
// row owns. Rows stay sorted by label text, compared byte by byte, as they are
// inserted; they are only ever removed all at once.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>
#include <vector>

#include "device_records.h"

namespace vistrek {

class DeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        kIpColumn,
        kTypeColumn,
        kNameColumn,
        kMacColumn,
        kWebPortColumn,
        kDataPortColumn,
        kChannelColumn,
        kRunTimeColumn,
        kColumnCount
    };

    explicit DeviceTableModel(QObject* parent = nullptr);
    ~DeviceTableModel() override;

    // Inserts a row labelled `label` at its sorted place and returns its index.
    // Rows with the same label keep their order of arrival.
    int InsertRow(const QByteArray& label);
    void SetCell(int row, int column, const QString& text);
    QString Cell(int row, int column) const;
    // The row takes ownership of the record.
    void AttachRecord(int row, std::unique_ptr<DeviceRecord> record);
    DeviceRecord* Record(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // Frees every record, then removes every row.
    void Clear();

    // A remark on a row, shown as the first column's icon and tooltip. The
    // icon comes from the window's side, so the core needs no GUI module.
    struct RowNote {
        QVariant icon;
        QString toolTip;
    };
    // One note per row (fewer leaves the rest bare), in a single change.
    void SetRowNotes(std::vector<RowNote> notes);
    // A remark shown as the tooltip of the row's cells but the first, whose
    // tooltip is the note's. Gone with the row at the next search.
    void SetCellsToolTip(int row, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QByteArray label;
        std::array<QString, kColumnCount> cells;
        bool checked = false;
        std::unique_ptr<DeviceRecord> record;
        RowNote note;
        QString cellsToolTip;
    };
    // By pointer: a sorted insert then moves pointers, not rows.
    std::vector<std::unique_ptr<Row>> rows_;
};

// Column titles and widths in pixels, in column order.
struct ColumnSpec {
    const char* title;
    int width;
};
const std::array<ColumnSpec, DeviceTableModel::kColumnCount>& DeviceTableColumns();

}  // namespace vistrek
