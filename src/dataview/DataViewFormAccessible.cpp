/*
 * Presents the self-drawn form to screen readers as a grid of children, worked out from the live
 * layout and buffer on each call. Buffer rows count from 1, while columns, child indexes and the
 * table interface count from 0. An open editor replaces the child of its field, so the lookup by
 * position and the lookup by child both handle it and must stay in agreement.
 */
#include "dataview/DataViewFormAccessible.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewFormField.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewModel.h"

DataViewFormAccessible::DataViewFormAccessible(DataViewFormView *view) : DataViewAccessibleTable(view) {}

void DataViewFormAccessible::install()
{
    installFor<DataViewFormView, DataViewFormAccessible>();
}

void DataViewFormAccessible::announceFocus(DataViewFormView *view)
{
    if (!QAccessible::isActive() || !view->hasFocus() || view->activeEditor())
        return;
    const long row = view->dataViewModel().buffer().getrow();
    auto *form = dynamic_cast<DataViewFormAccessible *>(QAccessible::queryAccessibleInterface(view));
    if (!form || row < 1 || form->columnCount() == 0)
        return;
    announceFocusChild(view, form->childIndex(row, form->currentColumn()));
}

DataViewFormView *DataViewFormAccessible::view() const
{
    return static_cast<DataViewFormView *>(widget());
}

const DataViewBuffer &DataViewFormAccessible::buffer() const
{
    return view()->dataViewModel().buffer();
}

bool DataViewFormAccessible::isTable() const
{
    // With no field in the tab order nothing can be typed, so the form is read as a table.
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

int DataViewFormAccessible::currentColumn() const
{
    // A column is a position in the current layout, not a field index, so the current field has to
    // be searched for.
    for (int column = 0; column < fieldCount(); ++column) {
        if (fieldOf(column) == view()->currentField())
            return column;
    }
    return 0;
}

int DataViewFormAccessible::childIndex(long row, int column) const
{
    // Children are numbered row by row: with 4 fields, row 3 column 1 gives (3 - 1) * 4 + 1 = 9.
    return int((row - 1) * fieldCount() + column);
}

QAccessibleInterface *DataViewFormAccessible::childFor(long row, int column) const
{
    if (row < 1 || row > buffer().rowcount() || column < 0 || column >= fieldCount())
        return nullptr;
    // While the field is being typed into, its editor stands for it.
    if (!isTable() && view()->activeEditor() && view()->editorRow() == row && view()->editorField() == fieldOf(column))
        return QAccessible::queryAccessibleInterface(view()->activeEditor());
    return keptChild(row, column, [&] { return new DataViewFormField(view(), row, column); });
}

int DataViewFormAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (const auto *field = dynamic_cast<const DataViewFormField *>(child))
        return childIndex(field->row(), field->column());
    // The editor's interface is not a DataViewFormField, so it is recognised by its widget and
    // given the index of the field it covers.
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
    // The row is 0 outside the rows, which skips the loop. Value rectangles alone are tested, so a
    // point on a caption finds no child.
    for (int column = 0; row > 0 && column < fieldCount(); ++column) {
        const QString &name = view()->dataViewModel().field(fieldOf(column)).name;
        if (view()->fieldRect(row, name).contains(point))
            return childFor(row, column);
    }
    return nullptr;
}

QAccessibleInterface *DataViewFormAccessible::focusChild() const
{
    // An open editor takes the focus from the view, so either one counts as focus in the form.
    if (!view()->hasFocus() && !view()->activeEditor())
        return nullptr;
    return childFor(buffer().getrow(), currentColumn());
}

QAccessibleInterface *DataViewFormAccessible::cellAt(int row, int column) const
{
    // Table rows start at 0, buffer rows at 1.
    return childFor(row + 1, column);
}

QString DataViewFormAccessible::columnDescription(int column) const
{
    const int field = fieldOf(column);
    return field < 0 ? QString() : view()->dataViewModel().field(field).caption;
}

int DataViewFormAccessible::columnCount() const
{
    return fieldCount();
}

int DataViewFormAccessible::rowCount() const
{
    return int(buffer().rowcount());
}
