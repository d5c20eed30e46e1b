#pragma once

#include <QAccessibleWidget>
#include <QHash>

class DataViewFormView;
class QAccessibleEvent;

// What a screen reader reads of a data view form, which draws its rows
// itself. A read-only form (the producer list) is a table: a row per buffer
// row, a column per shown field with the field's caption, each cell the text
// shown. A form the operator types into (the producer header) is a form of
// labelled editable texts, one per shown field of each row. The current
// field (or row) is the focused child while the form has the focus.
class DataViewFormAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit DataViewFormAccessible(DataViewFormView *view);
    ~DataViewFormAccessible() override;

    // Makes Qt build this interface for every data view form; once is enough.
    static void install();
    // Tells the screen reader where the cursor is, when the form has the focus.
    static void announceFocus(DataViewFormView *view);
    // Forgets the children, whose rows and fields may have gone.
    static void rowsReset(DataViewFormView *view);

    DataViewFormView *view() const;
    bool isTable() const;
    int fieldCount() const;
    // The definition field shown in a column (from 0), -1 when none.
    int fieldOf(int column) const;
    // The child for a buffer row (from 1) and a column, created once.
    QAccessibleInterface *childFor(long row, int column) const;
    int childIndex(long row, int column) const;

    // QAccessibleInterface
    QAccessible::Role role() const override;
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
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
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
    void forgetChildren();

    mutable QHash<qint64, QAccessible::Id> m_children;
};
