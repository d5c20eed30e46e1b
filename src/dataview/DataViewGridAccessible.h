#pragma once

#include "dataview/DataViewAccessibleTable.h"

class DataViewTableView;

// What a screen reader reads of a data view grid: a table with a column per
// shown field (its caption the column's description) and a cell per row and
// field, read by the text shown. Only the cell the cursor is in while the
// grid has the keyboard is focused: a grid whose current cell merely waits
// for the operator's return reports no focus.
class DataViewGridAccessible : public DataViewAccessibleTable
{
public:
    explicit DataViewGridAccessible(DataViewTableView *view);

    static void install();
    // Tells the screen reader which cell has the focus, when the grid has it.
    static void announceFocus(DataViewTableView *view);

    DataViewTableView *view() const;
    // The model column shown in a table column (from 0, left to right), -1 when none.
    int modelColumn(int column) const;
    int tableColumn(int modelColumn) const;
    QAccessibleInterface *cell(int row, int column) const;
    int cellIndex(int row, int column) const;

    // QAccessibleInterface
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface *cellAt(int row, int column) const override { return cell(row, column); }
    QString columnDescription(int column) const override;
    int columnCount() const override;
    int rowCount() const override;

private:
    const DataViewBuffer &buffer() const override;
};
