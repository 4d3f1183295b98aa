/*
 * Holds the device table as a Qt model whose rows live on the heap and stay sorted by label from
 * insertion on; each row carries its display texts, check state, owned DeviceRecord, note and
 * cells tooltip. Mutators that take a row ignore out-of-range indexes and signal only the cells
 * and roles they change, so attached views repaint in step. data() serves the first column's check
 * box, note icon and tooltip, and the other columns' shared tooltip; setData edits nothing but the
 * check state.
 */
#include "DeviceTableModel.h"

#include <algorithm>
#include <cstring>

namespace vistrek {

const std::array<ColumnSpec, DeviceTableModel::kColumnCount>& DeviceTableColumns()
{
    // Titles carry the model's class name as translation context, matching what tr() in headerData
    // looks up; widths are in pixels.
    static const std::array<ColumnSpec, DeviceTableModel::kColumnCount> columns{{
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "IP Address"), 100},
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "Dev Type"), 60},
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "Server Name"), 100},
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "MAC"), 120},
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "Web Port"), 62},
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "Data Port"), 66},
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "Channel"), 58},
        {QT_TRANSLATE_NOOP("vistrek::DeviceTableModel", "Run Time"), 200},
    }};
    return columns;
}

DeviceTableModel::DeviceTableModel(QObject* parent) : QAbstractTableModel(parent)
{
}

DeviceTableModel::~DeviceTableModel() = default;

int DeviceTableModel::InsertRow(const QByteArray& label)
{
    // Byte-wise comparison: "192.168.1.100" sorts before "192.168.1.19".
    const auto place =
        std::upper_bound(rows_.begin(), rows_.end(), label,
                         [](const QByteArray& l, const std::unique_ptr<Row>& row) {
                             return std::strcmp(l.constData(), row->label.constData()) < 0;
                         });
    // upper_bound returns the place after any equal labels, so a duplicate lands behind those
    // already there.
    const int index = int(place - rows_.begin());
    // The vector changes between begin and endInsertRows so views shift their rows at the same
    // moment.
    beginInsertRows({}, index, index);
    auto row = std::make_unique<Row>();
    row->label = label;
    row->cells[kIpColumn] = QString::fromLatin1(label);
    rows_.insert(rows_.begin() + index, std::move(row));
    endInsertRows();
    return index;
}

void DeviceTableModel::SetCell(int row, int column, const QString& text)
{
    // Bad rows or columns are ignored, not asserted.
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount)
        return;
    rows_[row]->cells[column] = text;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

QString DeviceTableModel::Cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kColumnCount)
        return {};
    return rows_[row]->cells[column];
}

void DeviceTableModel::AttachRecord(int row, std::unique_ptr<DeviceRecord> record)
{
    if (row >= 0 && row < rowCount())
        rows_[row]->record = std::move(record);
}

DeviceRecord* DeviceTableModel::Record(int row) const
{
    return (row >= 0 && row < rowCount()) ? rows_[row]->record.get() : nullptr;
}

bool DeviceTableModel::IsChecked(int row) const
{
    return row >= 0 && row < rowCount() && rows_[row]->checked;
}

void DeviceTableModel::SetChecked(int row, bool checked)
{
    // An unchanged state emits nothing, so setData never signals a change that did not happen.
    if (row < 0 || row >= rowCount() || rows_[row]->checked == checked)
        return;
    rows_[row]->checked = checked;
    const QModelIndex cell = index(row, kIpColumn);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void DeviceTableModel::SetRowNotes(std::vector<RowNote> notes)
{
    // Resizing pads missing notes with empty ones, which clear those rows' icon and tooltip, and
    // drops notes beyond the last row.
    notes.resize(rows_.size());
    for (size_t row = 0; row < rows_.size(); ++row)
        rows_[row]->note = std::move(notes[row]);
    if (!rows_.empty())
        emit dataChanged(index(0, kIpColumn), index(rowCount() - 1, kIpColumn),
                         {Qt::DecorationRole, Qt::ToolTipRole});
}

void DeviceTableModel::SetCellsToolTip(int row, const QString& text)
{
    if (row < 0 || row >= rowCount())
        return;
    rows_[row]->cellsToolTip = text;
    // Covers columns 1 through the last; the first column's tooltip comes from the note instead.
    emit dataChanged(index(row, kIpColumn + 1), index(row, kColumnCount - 1), {Qt::ToolTipRole});
}

void DeviceTableModel::Clear()
{
    beginResetModel();
    // Records are released inside the reset bracket, before the rows themselves go.
    for (auto& row : rows_)
        row->record.reset();
    rows_.clear();
    endResetModel();
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int DeviceTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant DeviceTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = *rows_[index.row()];
    // Display text comes from every column; the other roles split on whether this is the first
    // column.
    if (role == Qt::DisplayRole)
        return row.cells[index.column()];
    if (index.column() != kIpColumn) {
        if (role == Qt::ToolTipRole && !row.cellsToolTip.isEmpty())
            return row.cellsToolTip;
        return {};
    }
    if (role == Qt::CheckStateRole)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DecorationRole)
        return row.note.icon;
    if (role == Qt::ToolTipRole && !row.note.toolTip.isEmpty())
        return row.note.toolTip;
    return {};
}

bool DeviceTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != kIpColumn)
        return false;
    // Any value other than Qt::Checked unchecks; SetChecked does the row range check, and true is
    // returned even when nothing changed.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DeviceTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Every cell is selectable; only the first column has a check box.
    if (index.column() == kIpColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumnCount)
        return tr(DeviceTableColumns()[section].title);
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace vistrek
