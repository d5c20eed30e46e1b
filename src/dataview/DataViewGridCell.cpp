#include "dataview/DataViewGridCell.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewGridAccessible.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewTableView.h"

DataViewGridCell::DataViewGridCell(DataViewTableView *view, int row, int modelColumn)
    : m_view(view), m_row(row), m_modelColumn(modelColumn)
{
}

DataViewGridAccessible *DataViewGridCell::grid() const
{
    return m_view ? dynamic_cast<DataViewGridAccessible *>(QAccessible::queryAccessibleInterface(m_view.data()))
                  : nullptr;
}

bool DataViewGridCell::isValid() const
{
    return m_view && m_row >= 0 && m_row < m_view->model()->rowCount() && m_modelColumn < m_view->model()->columnCount();
}

QWindow *DataViewGridCell::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *DataViewGridCell::parent() const
{
    return grid();
}

QString DataViewGridCell::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    switch (t) {
    case QAccessible::Name:
    case QAccessible::Value:
        return m_view->model()->index(m_row, m_modelColumn).data(Qt::DisplayRole).toString();
    case QAccessible::Description:
        return m_view->model()->headerData(m_modelColumn, Qt::Horizontal).toString();
    default:
        return {};
    }
}

QRect DataViewGridCell::rect() const
{
    if (!isValid())
        return {};
    const QRect local = m_view->visualRect(m_view->model()->index(m_row, m_modelColumn));
    return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State DataViewGridCell::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const bool reachable = m_view->dataViewModel().isReachable(m_modelColumn);
    state.focusable = reachable;
    state.editable = reachable;
    state.readOnly = !reachable;
    state.selectable = true;
    state.selected = isSelected();
    // Only while the grid has the keyboard is its current cell focused.
    const QModelIndex current = m_view->currentIndex();
    state.focused = m_view->hasFocus() && current.row() == m_row && current.column() == m_modelColumn;
    if (!m_view->viewport()->rect().intersects(m_view->visualRect(m_view->model()->index(m_row, m_modelColumn))))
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
    return isValid() && m_view->dataViewModel().buffer().isSelected(m_row + 1);
}

int DataViewGridCell::columnIndex() const
{
    return grid() ? grid()->tableColumn(m_modelColumn) : -1;
}
