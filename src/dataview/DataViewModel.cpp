/*
 * Shows the buffer as a Qt table with one column per field of the definition, in the definition's
 * order, and one row per buffer row. It keeps no values itself: data() reads the buffer at each
 * call and setData() hands the entry to it. Changes come back through the buffer's signals, which
 * become the notices that attached views rely on. Buffer rows count from 1 and model rows from 0,
 * so each crossing adds or takes away one.
 */
#include "dataview/DataViewModel.h"

#include "data/DataViewBuffer.h"

#include <QColor>

DataViewModel::DataViewModel(DataViewBuffer &buffer, QObject *parent) : QAbstractTableModel(parent), m_buffer(buffer)
{
    // Qt wants the begin call before the rows change and the end call after, so the buffer's
    // signals are wired in pairs. An insertion at buffer row 3 is announced as model row 2, for
    // both first and last.
    connect(&buffer, &DataViewBuffer::aboutToReset, this, [this] { beginResetModel(); });
    connect(&buffer, &DataViewBuffer::resetDone, this, [this] { endResetModel(); });
    connect(&buffer, &DataViewBuffer::aboutToInsertRow, this,
            [this](long row) { beginInsertRows({}, int(row - 1), int(row - 1)); });
    connect(&buffer, &DataViewBuffer::rowInserted, this, [this] { endInsertRows(); });
    connect(&buffer, &DataViewBuffer::aboutToRemoveRow, this,
            [this](long row) { beginRemoveRows({}, int(row - 1), int(row - 1)); });
    connect(&buffer, &DataViewBuffer::rowRemoved, this, [this] { endRemoveRows(); });
    connect(&buffer, &DataViewBuffer::itemChanged, this, [this](long row) { onItemChanged(row); });
}

const DataViewField &DataViewModel::field(int column) const
{
    // The column must be a valid index into the fields; at() does not tolerate one out of range.
    return m_buffer.definition().fields.at(column);
}

int DataViewModel::fieldColumn(const QString &name) const
{
    const QList<DataViewField> &fields = m_buffer.definition().fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == name)
            return i;
    }
    return -1;
}

bool DataViewModel::isReachable(int column) const
{
    if (column < 0 || column >= columnCount())
        return false;
    const DataViewField &f = field(column);
    // A field can be entered only with a tab order above 0, while visible, and when the definition
    // has a column of its name. Flags, setData() and tabColumns() all rest on this test.
    return f.tabOrder > 0 && m_buffer.isVisible(f.name) && m_buffer.definition().columnIndex(f.name) >= 0;
}

QList<int> DataViewModel::tabColumns() const
{
    QList<int> columns;
    for (const DataViewField &field : m_buffer.definition().tabFields()) {
        const int column = fieldColumn(field.name);
        // The order of tabFields() is kept. A name that is not found gives -1, which isReachable()
        // turns down.
        if (isReachable(column))
            columns << column;
    }
    return columns;
}

bool DataViewModel::isNumber(int column) const
{
    const QString &name = field(column).name;
    if (const DataViewColumn *c = m_buffer.definition().column(name))
        return c->type != DataViewColumn::Type::Text;
    return m_buffer.definition().computedField(name) != nullptr;
}

int DataViewModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so any valid parent gets 0.
    return parent.isValid() ? 0 : int(m_buffer.rowcount());
}

int DataViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_buffer.definition().fields.size());
}

QVariant DataViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const long row = index.row() + 1;
    const QString &name = field(index.column()).name;
    switch (role) {
    case Qt::DisplayRole:
        return m_buffer.getitemdisplay(row, name).text;
    case Qt::EditRole:
        return m_buffer.getitemstring(row, name);
    case Qt::ForegroundRole:
        if (m_buffer.getitemdisplay(row, name).red)
            return QColor(Qt::red);
        // An empty value leaves the text colour to the view.
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter | (isNumber(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant DataViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    return field(section).caption;
}

Qt::ItemFlags DataViewModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Selectable is left out, as the row highlight is kept by the buffer and not by the view's
    // selection.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (isReachable(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !isReachable(index.column()))
        return false;
    // A refusal by the buffer comes out as false, which the delegate records as a commit not
    // accepted.
    return bool(m_buffer.setitemFromOperator(index.row() + 1, field(index.column()).name, value.toString()));
}

void DataViewModel::onItemChanged(long row)
{
    // Computed fields of the row read the changed column, so the whole row follows.
    emit dataChanged(index(int(row - 1), 0), index(int(row - 1), columnCount() - 1));
}
