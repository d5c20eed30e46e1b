/*
 * Presents the table view to a screen reader as rows and shown columns. Table columns count only
 * the shown sections from left to right, while model columns are the header's logical ones;
 * modelColumn() and tableColumn() translate between the two. Cells are made for a model column,
 * but callers ask for them, and number them, by table column.
 */
#include "dataview/DataViewGridAccessible.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewGridCell.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewTableView.h"

#include <QHeaderView>

DataViewGridAccessible::DataViewGridAccessible(DataViewTableView *view) : DataViewAccessibleTable(view) {}

void DataViewGridAccessible::install()
{
    installFor<DataViewTableView, DataViewGridAccessible>();
}

void DataViewGridAccessible::announceFocus(DataViewTableView *view)
{
    // With no screen reader listening or the keyboard elsewhere there is nothing to tell, so no
    // interface is looked up.
    if (!QAccessible::isActive() || !view->hasFocus())
        return;
    const QModelIndex current = view->currentIndex();
    auto *grid = dynamic_cast<DataViewGridAccessible *>(QAccessible::queryAccessibleInterface(view));
    // A current cell in a hidden column has no table column. With five columns shown, row 2 and
    // column -1 would come out as child 9, the last cell of row 1.
    if (!grid || !current.isValid() || grid->tableColumn(current.column()) < 0)
        return;
    announceFocusChild(view, grid->cellIndex(current.row(), grid->tableColumn(current.column())));
}

DataViewTableView *DataViewGridAccessible::view() const
{
    return static_cast<DataViewTableView *>(widget());
}

const DataViewBuffer &DataViewGridAccessible::buffer() const
{
    return view()->dataViewModel().buffer();
}

int DataViewGridAccessible::modelColumn(int column) const
{
    const QHeaderView *header = view()->horizontalHeader();
    int shown = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (view()->isColumnHidden(logical))
            continue;
        // Hidden sections were skipped above, so the count advances for shown ones alone. With
        // sections 0, 1, 2 in order and 1 hidden, table column 1 gives logical 2.
        if (shown++ == column)
            return logical;
    }
    return -1;
}

int DataViewGridAccessible::tableColumn(int logical) const
{
    for (int column = 0; column < columnCount(); ++column) {
        if (modelColumn(column) == logical)
            return column;
    }
    return -1;
}

int DataViewGridAccessible::cellIndex(int row, int column) const
{
    // Children are numbered row by row: with five columns shown, row 2, column 3 is child 13. The
    // numbers shift when a column is hidden or shown.
    return row * columnCount() + column;
}

QAccessibleInterface *DataViewGridAccessible::cell(int row, int column) const
{
    const int logical = modelColumn(column);
    // modelColumn() gives -1 for a column out of range, so this one test covers both ends of the
    // columns.
    if (row < 0 || row >= rowCount() || logical < 0)
        return nullptr;
    return keptChild(row, logical, [&] { return new DataViewGridCell(view(), row, logical); });
}

int DataViewGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (const auto *found = dynamic_cast<const DataViewGridCell *>(child))
        return cellIndex(found->row(), tableColumn(found->modelColumn()));
    return -1;
}

QAccessibleInterface *DataViewGridAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates, whereas indexAt() expects those of the viewport.
    const QModelIndex hit = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return hit.isValid() ? cell(hit.row(), tableColumn(hit.column())) : nullptr;
}

QAccessibleInterface *DataViewGridAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (!view()->hasFocus() || !current.isValid())
        return nullptr;
    return cell(current.row(), tableColumn(current.column()));
}

QString DataViewGridAccessible::columnDescription(int column) const
{
    const int logical = modelColumn(column);
    return logical < 0 ? QString() : view()->model()->headerData(logical, Qt::Horizontal).toString();
}

int DataViewGridAccessible::columnCount() const
{
    const QHeaderView *header = view()->horizontalHeader();
    return header->count() - header->hiddenSectionCount();
}

int DataViewGridAccessible::rowCount() const
{
    return view()->model()->rowCount();
}
