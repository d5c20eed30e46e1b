#pragma once

#include <QAccessibleWidget>
#include <QHash>

class DataViewTableView;

// What a screen reader reads of a data view grid: a table with a column per
// shown field (its caption the column's description) and a cell per row and
// field, read by the text shown. Only the cell the cursor is in while the
// grid has the keyboard is focused: a grid whose current cell merely waits
// for the operator's return reports no focus.
class DataViewGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit DataViewGridAccessible(DataViewTableView *view);
    ~DataViewGridAccessible() override;

    static void install();
    // Tells the screen reader which cell has the focus, when the grid has it.
    static void announceFocus(DataViewTableView *view);
    // Forgets the cells, whose rows and columns may have gone.
    static void rowsReset(DataViewTableView *view);

    DataViewTableView *view() const;
    // The model column shown in a table column (from 0, left to right), -1 when none.
    int modelColumn(int column) const;
    int tableColumn(int modelColumn) const;
    QAccessibleInterface *cell(int row, int column) const;
    int cellIndex(int row, int column) const;

    // QAccessibleInterface
    QAccessible::Role role() const override { return QAccessible::Table; }
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override { return cell(row, column); }
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override;
    int rowCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    void forgetCells();

    mutable QHash<qint64, QAccessible::Id> m_cells;
};
