#pragma once

#include "dataview/DataViewAccessibleTable.h"

class DataViewFormView;
class QAccessibleEvent;

// What a screen reader reads of a data view form, which draws its rows
// itself. A read-only form (the producer list) is a table: a row per buffer
// row, a column per shown field with the field's caption, each cell the text
// shown. A form the operator types into (the producer header) is a form of
// labelled editable texts, one per shown field of each row. The current
// field (or row) is the focused child while the form has the focus.
class DataViewFormAccessible : public DataViewAccessibleTable
{
public:
    explicit DataViewFormAccessible(DataViewFormView *view);

    // Makes Qt build this interface for every data view form; once is enough.
    static void install();
    // Tells the screen reader where the cursor is, when the form has the focus.
    static void announceFocus(DataViewFormView *view);

    DataViewFormView *view() const;
    bool isTable() const override;
    int fieldCount() const;
    // The definition field shown in a column (from 0), -1 when none.
    int fieldOf(int column) const;
    // The child for a buffer row (from 1) and a column, created once.
    QAccessibleInterface *childFor(long row, int column) const;
    int childIndex(long row, int column) const;

    // QAccessibleInterface
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface *cellAt(int row, int column) const override;
    QString columnDescription(int column) const override;
    int columnCount() const override;
    int rowCount() const override;

private:
    const DataViewBuffer &buffer() const override;
    // The column of the field the cursor is in, the first when none is shown.
    int currentColumn() const;
};
