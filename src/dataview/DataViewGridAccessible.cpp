#include "dataview/DataViewGridAccessible.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewGridCell.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewTableView.h"

#include <QHeaderView>

namespace {

QAccessibleInterface *makeGridInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("DataViewTableView")) {
        if (auto *view = qobject_cast<DataViewTableView *>(object))
            return new DataViewGridAccessible(view);
    }
    return nullptr;
}

qint64 cellKey(int row, int modelColumn)
{
    return qint64(row) * 1024 + modelColumn;
}

DataViewGridAccessible *gridOf(DataViewTableView *view)
{
    return dynamic_cast<DataViewGridAccessible *>(QAccessible::queryAccessibleInterface(view));
}

} // namespace

DataViewGridAccessible::DataViewGridAccessible(DataViewTableView *view) : QAccessibleWidget(view, QAccessible::Table) {}

DataViewGridAccessible::~DataViewGridAccessible()
{
    forgetCells();
}

void DataViewGridAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeGridInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void DataViewGridAccessible::announceFocus(DataViewTableView *view)
{
    if (!QAccessible::isActive() || !view->hasFocus())
        return;
    const QModelIndex current = view->currentIndex();
    DataViewGridAccessible *grid = gridOf(view);
    if (!grid || !current.isValid() || grid->tableColumn(current.column()) < 0)
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(grid->cellIndex(current.row(), grid->tableColumn(current.column())));
    QAccessible::updateAccessibility(&event);
}

void DataViewGridAccessible::rowsReset(DataViewTableView *view)
{
    if (!QAccessible::isActive())
        return;
    if (DataViewGridAccessible *grid = gridOf(view))
        grid->forgetCells();
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void DataViewGridAccessible::forgetCells()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

DataViewTableView *DataViewGridAccessible::view() const
{
    return static_cast<DataViewTableView *>(widget());
}

int DataViewGridAccessible::modelColumn(int column) const
{
    const QHeaderView *header = view()->horizontalHeader();
    int shown = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (view()->isColumnHidden(logical))
            continue;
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
    return row * columnCount() + column;
}

QAccessibleInterface *DataViewGridAccessible::cell(int row, int column) const
{
    const int logical = modelColumn(column);
    if (row < 0 || row >= rowCount() || logical < 0)
        return nullptr;
    const qint64 key = cellKey(row, logical);
    if (const auto found = m_cells.constFind(key); found != m_cells.cend())
        return QAccessible::accessibleInterface(*found);
    auto *made = new DataViewGridCell(view(), row, logical);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

QAccessible::State DataViewGridAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focused = false; // the cell the cursor is in has it
    return state;
}

QString DataViewGridAccessible::text(QAccessible::Text t) const
{
    const QString own = QAccessibleWidget::text(t);
    if (own.isEmpty() && t == QAccessible::Name && view()->parentWidget())
        return view()->parentWidget()->accessibleName();
    return own;
}

int DataViewGridAccessible::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface *DataViewGridAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0)
        return nullptr;
    return cell(index / columns, index % columns);
}

int DataViewGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (const auto *found = dynamic_cast<const DataViewGridCell *>(child))
        return cellIndex(found->row(), tableColumn(found->modelColumn()));
    return -1;
}

QAccessibleInterface *DataViewGridAccessible::childAt(int x, int y) const
{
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

void *DataViewGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int DataViewGridAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> DataViewGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells << cell(row, column);
    }
    return cells;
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

int DataViewGridAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> DataViewGridAccessible::selectedRows() const
{
    const DataViewBuffer &buffer = view()->dataViewModel().buffer();
    QList<int> rows;
    for (long row = 1; row <= buffer.rowcount(); ++row) {
        if (buffer.isSelected(row))
            rows << int(row - 1);
    }
    return rows;
}

bool DataViewGridAccessible::isRowSelected(int row) const
{
    return view()->dataViewModel().buffer().isSelected(row + 1);
}
