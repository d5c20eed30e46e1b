/*
 * Answers a screen reader's questions about one cell, known only by its row and model column.
 * Nothing is cached: text, place and state are read from the view and its model at each call, so
 * they follow edits, scrolling and moved columns. A cell can outlive its row, which is why the
 * answers that read the model check isValid() first.
 */
#include "dataview/DataViewGridCell.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewGridAccessible.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewTableView.h"

DataViewGridCell::DataViewGridCell(DataViewTableView *view, int row, int modelColumn)
    : DataViewAccessibleCell(view), m_row(row), m_modelColumn(modelColumn)
{
}

DataViewTableView *DataViewGridCell::view() const
{
    return static_cast<DataViewTableView *>(viewWidget());
}

DataViewGridAccessible *DataViewGridCell::grid() const
{
    return dynamic_cast<DataViewGridAccessible *>(owner());
}

bool DataViewGridCell::isValid() const
{
    // The row is compared with the present row count, so a cell for row 4 turns invalid once only
    // four rows remain.
    return view() && m_row >= 0 && m_row < view()->model()->rowCount()
           && m_modelColumn < view()->model()->columnCount();
}

QString DataViewGridCell::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
    case QAccessible::Value:
        return view()->model()->index(m_row, m_modelColumn).data(Qt::DisplayRole).toString();
    case QAccessible::Description:
        return view()->model()->headerData(m_modelColumn, Qt::Horizontal).toString();
    default:
        return {};
    }
}

QRect DataViewGridCell::rect() const
{
    if (!isValid())
        return {};
    const QRect local = view()->visualRect(view()->model()->index(m_row, m_modelColumn));
    // visualRect() is relative to the viewport; only the corner needs mapping to the screen, as
    // the size stays the same.
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State DataViewGridCell::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // The same test lets the model accept an edit, so what is announced as editable matches what
    // can be typed in.
    const bool reachable = view()->dataViewModel().isReachable(m_modelColumn);
    state.focusable = reachable;
    state.editable = reachable;
    state.readOnly = !reachable;
    state.selectable = true;
    state.selected = isSelected();
    // Only while the grid has the keyboard is its current cell focused.
    const QModelIndex current = view()->currentIndex();
    state.focused = view()->hasFocus() && current.row() == m_row && current.column() == m_modelColumn;
    if (!view()->viewport()->rect().intersects(view()->visualRect(view()->model()->index(m_row, m_modelColumn))))
        state.invisible = true;
    return state;
}

void *DataViewGridCell::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

bool DataViewGridCell::isSelected() const
{
    // The buffer counts rows from 1, so cell row 0 asks about row 1.
    return isValid() && view()->dataViewModel().buffer().isSelected(m_row + 1);
}

int DataViewGridCell::columnIndex() const
{
    // Looked up afresh because moving or hiding columns changes the position while the model
    // column stays; -1 when the column is hidden.
    return grid() ? grid()->tableColumn(m_modelColumn) : -1;
}
