#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class DataViewGridAccessible;
class DataViewTableView;

// One cell of a data view grid, for a screen reader: read by the text shown,
// described by its column's caption.
class DataViewGridCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    DataViewGridCell(DataViewTableView *view, int row, int modelColumn);

    int row() const { return m_row; }
    int modelColumn() const { return m_modelColumn; }

    // QAccessibleInterface
    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    DataViewGridAccessible *grid() const;

    QPointer<DataViewTableView> m_view;
    int m_row;
    int m_modelColumn;
};
