#pragma once

#include "dataview/DataViewAccessibleCell.h"

class DataViewGridAccessible;
class DataViewTableView;

// One cell of a data view grid, for a screen reader: read by the text shown,
// described by its column's caption.
class DataViewGridCell : public DataViewAccessibleCell
{
public:
    DataViewGridCell(DataViewTableView *view, int row, int modelColumn);

    int row() const { return m_row; }
    int modelColumn() const { return m_modelColumn; }

    // QAccessibleInterface
    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    int columnIndex() const override;
    int rowIndex() const override { return m_row; }

private:
    DataViewTableView *view() const;
    DataViewGridAccessible *grid() const;

    int m_row;
    int m_modelColumn;
};
