#pragma once

#include "dataview/DataViewAccessibleCell.h"

class DataViewFormAccessible;
class DataViewFormView;

// One field of one row of a data view form, for a screen reader: a table
// cell of the producer list (named by the text shown), or a labelled
// editable text of the header (named by the field's caption, its text the
// value shown).
class DataViewFormField : public DataViewAccessibleCell, public QAccessibleTextInterface
{
public:
    DataViewFormField(DataViewFormView *view, long row, int column);

    long row() const { return m_row; }
    int column() const { return m_column; }

    // QAccessibleInterface
    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return int(m_row - 1); }

    // QAccessibleTextInterface: the value shown, read only here; typing
    // opens the field's editor, which is a line edit of its own.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override;

private:
    DataViewFormView *view() const;
    DataViewFormAccessible *form() const;
    QString shown() const;
    QString caption() const;

    long m_row;
    int m_column;
};
