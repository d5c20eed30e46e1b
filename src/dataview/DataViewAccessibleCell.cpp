/*
 * Finds a cell's window and parent table through a guarded pointer to its view, so that both come
 * back null once the view is destroyed.
 */
#include "dataview/DataViewAccessibleCell.h"

#include "dataview/DataViewAccessibleTable.h"

#include <QWidget>

DataViewAccessibleCell::DataViewAccessibleCell(QWidget *view) : m_view(view) {}

QWindow *DataViewAccessibleCell::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *DataViewAccessibleCell::parent() const
{
    return owner();
}

DataViewAccessibleTable *DataViewAccessibleCell::owner() const
{
    return m_view ? dynamic_cast<DataViewAccessibleTable *>(QAccessible::queryAccessibleInterface(m_view.data()))
                  : nullptr;
}
