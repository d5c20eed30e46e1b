/*
 * Presents a buffer's rows to screen readers as one flat list of children, numbered row by row.
 * Subclasses supply the buffer and the cells; the base keeps the accessible objects made through
 * keptChild() in a hash of ids and deletes them when the rows are reset or the table goes. Qt
 * numbers rows from 0 and the buffer from 1, so the selection methods convert between the two.
 */
#include "dataview/DataViewAccessibleTable.h"

#include "data/DataViewBuffer.h"

#include <QWidget>

namespace {

// Packs both numbers into one key: row 3, column 5 gives 3077. Keys stay distinct only while
// columns lie between 0 and 1023.
qint64 childKey(long row, int column)
{
    return qint64(row) * 1024 + column;
}

} // namespace

DataViewAccessibleTable::DataViewAccessibleTable(QWidget *view) : QAccessibleWidget(view) {}

DataViewAccessibleTable::~DataViewAccessibleTable()
{
    // The children are registered with Qt and would stay there after the table if they were not
    // deleted here.
    forgetChildren();
}

void DataViewAccessibleTable::rowsReset(QWidget *view)
{
    if (!QAccessible::isActive())
        return;
    // The old children go before the event is sent, so a screen reader that answers it by asking
    // for cells gets new ones.
    if (auto *table = dynamic_cast<DataViewAccessibleTable *>(QAccessible::queryAccessibleInterface(view)))
        table->forgetChildren();
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void DataViewAccessibleTable::announceFocusChild(QWidget *view, int index)
{
    QAccessibleEvent event(view, QAccessible::Focus);
    // The index counts as in child(): row times the number of columns, plus the column.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

QAccessibleInterface *DataViewAccessibleTable::keptChild(long row, int column,
                                                         const std::function<QAccessibleInterface *()> &make) const
{
    const qint64 key = childKey(row, column);
    // The hash holds ids, not pointers, and Qt's registry gives the interface for an id.
    if (const auto found = m_children.constFind(key); found != m_children.cend())
        return QAccessible::accessibleInterface(*found);
    QAccessibleInterface *made = make();
    // Registering hands the interface over to Qt, so it must be released through its id and not
    // with delete.
    m_children.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

void DataViewAccessibleTable::forgetChildren()
{
    // Pointers given out earlier by keptChild() are invalid after this.
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

QAccessible::Role DataViewAccessibleTable::role() const
{
    return isTable() ? QAccessible::Table : QAccessible::Form;
}

QAccessible::State DataViewAccessibleTable::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focused = false; // the child the cursor is in has it
    return state;
}

QString DataViewAccessibleTable::text(QAccessible::Text t) const
{
    const QString own = QAccessibleWidget::text(t);
    // The control around the rows carries the name.
    if (own.isEmpty() && t == QAccessible::Name && widget()->parentWidget())
        return widget()->parentWidget()->accessibleName();
    return own;
}

int DataViewAccessibleTable::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface *DataViewAccessibleTable::child(int index) const
{
    const int columns = columnCount();
    // Without columns the division below would be by zero. With 4 columns, index 9 is row 2,
    // column 1.
    if (index < 0 || columns == 0)
        return nullptr;
    return cellAt(index / columns, index % columns);
}

void *DataViewAccessibleTable::interface_cast(QAccessible::InterfaceType type)
{
    // A form withholds the table interface, so that assistive programs do not read it as a grid.
    if (type == QAccessible::TableInterface && isTable())
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int DataViewAccessibleTable::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> DataViewAccessibleTable::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells << cellAt(row, column);
    }
    return cells;
}

int DataViewAccessibleTable::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> DataViewAccessibleTable::selectedRows() const
{
    const DataViewBuffer &rows = buffer();
    QList<int> selected;
    // Walks the whole buffer on each call, and the selected counts go through here too.
    for (long row = 1; row <= rows.rowcount(); ++row) {
        if (rows.isSelected(row))
            selected << int(row - 1);
    }
    return selected;
}

bool DataViewAccessibleTable::isRowSelected(int row) const
{
    return buffer().isSelected(row + 1);
}
