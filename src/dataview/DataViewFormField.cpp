/*
 * Describes one field of one row to a screen reader. The object stores just a row and a column and
 * looks the rest up on each call, so its text, place and state follow the buffer and the layout.
 * Rows can vanish while a reader still holds the object, so the lookups check isValid first and
 * give an empty or invalid answer when it fails.
 */
#include "dataview/DataViewFormField.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewFormAccessible.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewModel.h"

#include <algorithm>

DataViewFormField::DataViewFormField(DataViewFormView *view, long row, int column)
    : DataViewAccessibleCell(view), m_row(row), m_column(column)
{
}

DataViewFormView *DataViewFormField::view() const
{
    return static_cast<DataViewFormView *>(viewWidget());
}

DataViewFormAccessible *DataViewFormField::form() const
{
    return dynamic_cast<DataViewFormAccessible *>(owner());
}

bool DataViewFormField::isValid() const
{
    // The order matters: the view and the form are tested before anything is read through them.
    return view() && m_row >= 1 && m_row <= view()->dataViewModel().buffer().rowcount() && form()
           && m_column < form()->fieldCount();
}

QString DataViewFormField::shown() const
{
    if (!isValid())
        return {};
    const DataViewField &field = view()->dataViewModel().field(form()->fieldOf(m_column));
    // This is the formatted text as painted, not the stored value.
    return view()->dataViewModel().buffer().getitemdisplay(m_row, field.name).text;
}

QString DataViewFormField::caption() const
{
    if (!isValid())
        return {};
    // Trimming first lets the colon be found at the end: "Name: " becomes "Name:" and then "Name".
    QString text = view()->dataViewModel().field(form()->fieldOf(m_column)).caption.trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

QString DataViewFormField::text(QAccessible::Text t) const
{
    // The form is tested here because text can be asked of a field that is no longer valid.
    const bool cell = form() && form()->isTable();
    switch (t) {
    case QAccessible::Name:
        return cell ? shown() : caption();
    case QAccessible::Value:
        return shown();
    case QAccessible::Description:
        return cell ? caption() : QString();
    default:
        return {};
    }
}

QRect DataViewFormField::rect() const
{
    if (!isValid())
        return {};
    const DataViewField &field = view()->dataViewModel().field(form()->fieldOf(m_column));
    const QRect local = view()->fieldRect(m_row, field.name);
    // The field's rectangle is relative to the viewport, so its corner is mapped to the screen and
    // its size kept.
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role DataViewFormField::role() const
{
    if (!isValid() || form()->isTable())
        return QAccessible::Cell;
    return view()->dataViewModel().isReachable(form()->fieldOf(m_column)) ? QAccessible::EditableText
                                                                          : QAccessible::StaticText;
}

QAccessible::State DataViewFormField::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const DataViewBuffer &buffer = view()->dataViewModel().buffer();
    const int field = form()->fieldOf(m_column);
    const bool reachable = view()->dataViewModel().isReachable(field);
    state.focusable = reachable || form()->isTable();
    state.readOnly = !reachable;
    state.editable = reachable;
    state.selectable = form()->isTable();
    state.selected = buffer.isSelected(m_row);
    // The comparison by pointer relies on the form keeping one object per child.
    const QAccessibleInterface *focused = form()->focusChild();
    state.focused = view()->hasFocus() && focused == this;
    // A field scrolled wholly out of the viewport is still a valid child, but is reported as
    // invisible.
    if (!view()->viewport()->rect().intersects(view()->fieldRect(m_row, view()->dataViewModel().field(field).name)))
        state.invisible = true;
    return state;
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>> DataViewFormField::relations(QAccessible::Relation) const
{
    return {};
}

void *DataViewFormField::interface_cast(QAccessible::InterfaceType type)
{
    // The cell interface is offered in table forms only. Each cast must name the exact interface,
    // since with several base classes the pointers differ and the caller gets a bare void pointer.
    if (type == QAccessible::TableCellInterface && form() && form()->isTable())
        return static_cast<QAccessibleTableCellInterface *>(this);
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return nullptr;
}

bool DataViewFormField::isSelected() const
{
    return isValid() && view()->dataViewModel().buffer().isSelected(m_row);
}

QString DataViewFormField::text(int startOffset, int endOffset) const
{
    const QString value = shown();
    // A negative or too large end means the end of the text: for "Hello", 2 and -1 give "llo".
    if (endOffset < 0 || endOffset > value.size())
        endOffset = int(value.size());
    // The start is clamped after the end, so the length below cannot be negative.
    startOffset = std::clamp(startOffset, 0, endOffset);
    return value.mid(startOffset, endOffset - startOffset);
}

int DataViewFormField::characterCount() const
{
    return int(shown().size());
}

QString DataViewFormField::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}
