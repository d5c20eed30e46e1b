#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class DataViewAccessibleTable;
class QWidget;

// What a cell of the grid and a field of the form have in common for a
// screen reader: no object and no children of its own, the window of its
// view, and the view's accessible table as its parent and table. It spans
// one row and one column and has no header cells.
class DataViewAccessibleCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    explicit DataViewAccessibleCell(QWidget *view);

    // QAccessibleInterface
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    // QAccessibleTableCellInterface
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

protected:
    // The view, null once it has gone.
    QWidget *viewWidget() const { return m_view.data(); }
    // The view's accessible table, null once the view has gone.
    DataViewAccessibleTable *owner() const;

private:
    QPointer<QWidget> m_view;
};
