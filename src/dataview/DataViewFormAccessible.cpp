#include "dataview/DataViewFormAccessible.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewFormField.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewModel.h"


namespace {

QAccessibleInterface *makeFormInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("DataViewFormView")) {
        if (auto *view = qobject_cast<DataViewFormView *>(object))
            return new DataViewFormAccessible(view);
    }
    return nullptr;
}

qint64 childKey(long row, int column)
{
    return qint64(row) * 1024 + column;
}

DataViewFormAccessible *formOf(DataViewFormView *view)
{
    return dynamic_cast<DataViewFormAccessible *>(QAccessible::queryAccessibleInterface(view));
}

} // namespace

DataViewFormAccessible::DataViewFormAccessible(DataViewFormView *view) : QAccessibleWidget(view) {}

DataViewFormAccessible::~DataViewFormAccessible()
{
    forgetChildren();
}

void DataViewFormAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeFormInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

void DataViewFormAccessible::announceFocus(DataViewFormView *view)
{
    if (!QAccessible::isActive() || !view->hasFocus() || view->activeEditor())
        return;
    const long row = view->dataViewModel().buffer().getrow();
    DataViewFormAccessible *form = formOf(view);
    if (!form || row < 1 || form->columnCount() == 0)
        return;
    int column = 0;
    for (int c = 0; c < form->columnCount(); ++c) {
        if (form->fieldOf(c) == view->currentField())
            column = c;
    }
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(form->childIndex(row, column));
    QAccessible::updateAccessibility(&event);
}

void DataViewFormAccessible::rowsReset(DataViewFormView *view)
{
    if (!QAccessible::isActive())
        return;
    if (DataViewFormAccessible *form = formOf(view))
        form->forgetChildren();
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void DataViewFormAccessible::forgetChildren()
{
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

DataViewFormView *DataViewFormAccessible::view() const
{
    return static_cast<DataViewFormView *>(widget());
}

bool DataViewFormAccessible::isTable() const
{
    return view()->dataViewModel().tabColumns().isEmpty();
}

int DataViewFormAccessible::fieldCount() const
{
    return int(view()->formLayout().placements().size());
}

int DataViewFormAccessible::fieldOf(int column) const
{
    const auto &placements = view()->formLayout().placements();
    return column >= 0 && column < placements.size() ? placements.at(column).field : -1;
}

int DataViewFormAccessible::childIndex(long row, int column) const
{
    return int((row - 1) * fieldCount() + column);
}

QAccessibleInterface *DataViewFormAccessible::childFor(long row, int column) const
{
    if (row < 1 || row > view()->dataViewModel().buffer().rowcount() || column < 0 || column >= fieldCount())
        return nullptr;
    // While the field is being typed into, its editor stands for it.
    if (!isTable() && view()->activeEditor() && view()->editorRow() == row && view()->editorField() == fieldOf(column))
        return QAccessible::queryAccessibleInterface(view()->activeEditor());
    const qint64 key = childKey(row, column);
    if (const auto found = m_children.constFind(key); found != m_children.cend())
        return QAccessible::accessibleInterface(*found);
    auto *field = new DataViewFormField(view(), row, column);
    m_children.insert(key, QAccessible::registerAccessibleInterface(field));
    return field;
}

QAccessible::Role DataViewFormAccessible::role() const
{
    return isTable() ? QAccessible::Table : QAccessible::Form;
}

QAccessible::State DataViewFormAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The focus is on the field (or row) the cursor is in.
    state.focused = false;
    return state;
}

QString DataViewFormAccessible::text(QAccessible::Text t) const
{
    const QString own = QAccessibleWidget::text(t);
    // The control around the rows carries the name.
    if (own.isEmpty() && t == QAccessible::Name && view()->parentWidget())
        return view()->parentWidget()->accessibleName();
    return own;
}

int DataViewFormAccessible::childCount() const
{
    return int(view()->dataViewModel().buffer().rowcount() * fieldCount());
}

QAccessibleInterface *DataViewFormAccessible::child(int index) const
{
    const int columns = fieldCount();
    if (index < 0 || columns == 0)
        return nullptr;
    return childFor(index / columns + 1, index % columns);
}

int DataViewFormAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (const auto *field = dynamic_cast<const DataViewFormField *>(child))
        return childIndex(field->row(), field->column());
    if (child && child->object() && child->object() == view()->activeEditor()) {
        for (int column = 0; column < fieldCount(); ++column) {
            if (fieldOf(column) == view()->editorField())
                return childIndex(view()->editorRow(), column);
        }
    }
    return -1;
}

QAccessibleInterface *DataViewFormAccessible::childAt(int x, int y) const
{
    const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const long row = view()->rowAt(point);
    for (int column = 0; row > 0 && column < fieldCount(); ++column) {
        const QString &name = view()->dataViewModel().field(fieldOf(column)).name;
        if (view()->fieldRect(row, name).contains(point))
            return childFor(row, column);
    }
    return nullptr;
}

QAccessibleInterface *DataViewFormAccessible::focusChild() const
{
    if (!view()->hasFocus() && !view()->activeEditor())
        return nullptr;
    const long row = view()->dataViewModel().buffer().getrow();
    for (int column = 0; column < fieldCount(); ++column) {
        if (fieldOf(column) == view()->currentField())
            return childFor(row, column);
    }
    return childFor(row, 0);
}

void *DataViewFormAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface && isTable())
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *DataViewFormAccessible::cellAt(int row, int column) const
{
    return childFor(row + 1, column);
}

int DataViewFormAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> DataViewFormAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells << cellAt(row, column);
    }
    return cells;
}

QString DataViewFormAccessible::columnDescription(int column) const
{
    const int field = fieldOf(column);
    return field < 0 ? QString() : view()->dataViewModel().field(field).caption;
}

QString DataViewFormAccessible::rowDescription(int) const
{
    return {};
}

int DataViewFormAccessible::columnCount() const
{
    return fieldCount();
}

int DataViewFormAccessible::rowCount() const
{
    return int(view()->dataViewModel().buffer().rowcount());
}

int DataViewFormAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> DataViewFormAccessible::selectedRows() const
{
    const DataViewBuffer &buffer = view()->dataViewModel().buffer();
    QList<int> rows;
    for (long row = 1; row <= buffer.rowcount(); ++row) {
        if (buffer.isSelected(row))
            rows << int(row - 1);
    }
    return rows;
}

bool DataViewFormAccessible::isRowSelected(int row) const
{
    return view()->dataViewModel().buffer().isSelected(row + 1);
}
