/*
 * Shows the model's rows and keeps two positions in step: the view's current cell and the buffer's
 * current row and column. A move in the view reaches the buffer through currentChanged, a move in
 * the buffer comes back through the follow methods, and m_following stops the one from setting off
 * the other. Keys, Tab and clicks first have an open entry committed; a refused one is remembered
 * in m_refusedEditor, which keeps its editor open and the cursor in place. Buffer rows count from
 * 1 and model rows from 0, so each crossing adds or takes 1.
 */
#include "dataview/DataViewTableView.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewFieldEditor.h"
#include "dataview/DataViewGridAccessible.h"
#include "dataview/DataViewItemDelegate.h"
#include "dataview/DataViewModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Wide enough for the largest figures of the layouts (money in the millions).
const QString numberSample = QStringLiteral("-99999999.99");
const QString yearSample = QStringLiteral("99999");
const int textSampleCharacters = 24;

} // namespace

DataViewTableView::DataViewTableView(DataViewModel &model, QWidget *parent)
    : QTableView(parent), m_model(model), m_buffer(model.buffer()),
      m_delegate(new DataViewItemDelegate(model, this))
{
    DataViewGridAccessible::install();
    setModel(&model);
    setItemDelegate(m_delegate);
    // Qt's own selection is switched off; a change of the buffer's selection repaints the viewport
    // instead.
    setSelectionMode(NoSelection);
    setEditTriggers(AnyKeyPressed | EditKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    for (int column = 0; column < model.columnCount(); ++column)
        setColumnWidth(column, preferredWidth(column));
    // This must come before followCurrentRow below, because columnForRow passes over hidden
    // columns when it picks the cell.
    applyVisibility();

    connect(&m_buffer, &DataViewBuffer::currentRowChanged, this, &DataViewTableView::followCurrentRow);
    connect(&m_buffer, &DataViewBuffer::currentColumnChanged, this, &DataViewTableView::followCurrentColumn);
    connect(&m_buffer, &DataViewBuffer::visibilityChanged, this, &DataViewTableView::followVisibility);
    connect(&m_buffer, &DataViewBuffer::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_buffer, &DataViewBuffer::scrollRequested, this,
            [this](long row) { scrollTo(m_model.index(int(row - 1), columnForRow())); });
    // The signals tell of later changes only, so the row the buffer already stands on is taken
    // over here.
    followCurrentRow(m_buffer.getrow());
    // A screen reader's cells stand for rows that may have gone.
    const auto forgetCells = [this] { DataViewGridAccessible::rowsReset(this); };
    connect(&model, &QAbstractItemModel::modelReset, this, forgetCells);
    connect(&model, &QAbstractItemModel::rowsInserted, this, forgetCells);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, forgetCells);
}

// The wider of the caption and a sample content, plus 16 pixels. A number's sample goes through
// the field's own display format, so that whatever the format adds is measured too. A text column
// of width 10 gets 10 average characters; one of width 60, or without a width, gets 24.
int DataViewTableView::preferredWidth(int column) const
{
    const DataViewField &field = m_model.field(column);
    const QFontMetrics metrics = fontMetrics();
    int content = 0;
    const DataViewColumn *c = m_buffer.definition().column(field.name);
    if (c && c->type == DataViewColumn::Type::Year) {
        content = metrics.horizontalAdvance(yearSample);
    } else if (m_model.isNumber(column)) {
        content = metrics.horizontalAdvance(
            DisplayFormat(field.displayFormat).apply(Decimal::fromString(numberSample)).text);
    } else {
        const int characters = c && c->width > 0 ? std::min(c->width, textSampleCharacters) : textSampleCharacters;
        content = metrics.averageCharWidth() * characters;
    }
    const int caption = horizontalHeader()->fontMetrics().horizontalAdvance(field.caption);
    return std::max(content, caption) + 16;
}

QWidget *DataViewTableView::activeEditor() const
{
    return state() == EditingState ? m_delegate->openEditor() : nullptr;
}

bool DataViewTableView::acceptText()
{
    QWidget *editor = activeEditor();
    if (!editor)
        return true;
    // commitData leaves the editor in m_refusedEditor when the entry was refused, and that is the
    // only sign of it here. The editor is closed by hand afterwards, since committing alone leaves
    // it open.
    commitData(editor);
    if (m_refusedEditor == editor) {
        editor->setFocus();
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataViewTableView::commitData(QWidget *editor)
{
    // The base class's commitData returns nothing, so the outcome is asked of the delegate. Its
    // earlier result is dropped first, or an old refusal could be taken for this entry's.
    m_delegate->forgetCommitResult();
    QTableView::commitData(editor);
    m_refusedEditor = m_delegate->lastCommitAccepted() ? nullptr : editor;
}

void DataViewTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // RevertModelCache, the hint that Escape gives, is let through: the operator can always
    // abandon a refused entry.
    if (editor == m_refusedEditor && hint != QAbstractItemDelegate::RevertModelCache) {
        // The refused entry stays in its editor for the operator to correct;
        // the focus returns to it once the event that took it away is over.
        QMetaObject::invokeMethod(editor, [editor] { editor->setFocus(); }, Qt::QueuedConnection);
        return;
    }
    m_refusedEditor = nullptr;
    // At either end of the tab order moveCursor answers with the current cell, and the base class
    // would open an editor on it again. Dropping the hint beforehand just closes the editor.
    const bool moves = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    if (moves && !nextInTabOrder(currentIndex(), hint == QAbstractItemDelegate::EditNextItem).isValid())
        hint = QAbstractItemDelegate::NoHint; // the last field stays where it is
    // Hiding the editor may hand the focus on as if Tab had been pressed; the
    // hint alone decides where the cursor goes.
    m_closingEditor = true;
    QTableView::closeEditor(editor, hint);
    m_closingEditor = false;
}

// With tab columns 2, 0, 5, going forward from column 5 of row 3 runs past the end and gives
// column 2 of row 4; going back from column 2 gives column 5 of row 2. Before the first row and
// after the last one the result is invalid.
QModelIndex DataViewTableView::nextInTabOrder(const QModelIndex &from, bool forward) const
{
    const QList<int> columns = m_model.tabColumns();
    if (columns.isEmpty() || !from.isValid())
        return {};
    int row = from.row();
    qsizetype position = columns.indexOf(from.column());
    // A cell outside the tab order starts just before the first field or just after the last, so
    // the step below lands on that field in the same row.
    if (position < 0)
        position = forward ? -1 : columns.size();
    position += forward ? 1 : -1;
    if (position >= columns.size()) {
        ++row;
        position = 0;
    } else if (position < 0) {
        --row;
        position = columns.size() - 1;
    }
    if (row < 0 || row >= m_model.rowCount())
        return {};
    return m_model.index(row, columns.at(position));
}

// Left and right go by what is seen on the screen, so the tab columns are sorted by their visual
// position, which can differ from both the tab order and the model's order. At the edge the
// starting cell is returned and the cursor stays.
QModelIndex DataViewTableView::neighbourInRow(const QModelIndex &from, bool forward) const
{
    QList<int> columns = m_model.tabColumns();
    std::sort(columns.begin(), columns.end(), [this](int a, int b) {
        return horizontalHeader()->visualIndex(a) < horizontalHeader()->visualIndex(b);
    });
    const int here = horizontalHeader()->visualIndex(from.column());
    if (forward) {
        for (int column : columns) {
            if (horizontalHeader()->visualIndex(column) > here)
                return m_model.index(from.row(), column);
        }
    } else {
        for (auto it = columns.crbegin(); it != columns.crend(); ++it) {
            if (horizontalHeader()->visualIndex(*it) < here)
                return m_model.index(from.row(), *it);
        }
    }
    return from;
}

// First and last are meant in tab order, not by screen position. The callers make sure that there
// is a tab column, since first() and last() must not be called on an empty list.
QModelIndex DataViewTableView::firstOrLastInRow(int row, bool first) const
{
    const QList<int> columns = m_model.tabColumns();
    return m_model.index(row, first ? columns.first() : columns.last());
}

QModelIndex DataViewTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    // Without a tab order or a current cell there is nothing to step from, so the base class
    // chooses. If it lands on a field the operator cannot reach, the first tab field of that row
    // takes its place.
    if (m_model.tabColumns().isEmpty() || !current.isValid()) {
        const QModelIndex moved = QTableView::moveCursor(cursorAction, modifiers);
        if (moved.isValid() && !m_model.tabColumns().isEmpty() && !m_model.isReachable(moved.column()))
            return firstOrLastInRow(moved.row(), true);
        return moved;
    }
    const bool toEdge = modifiers & Qt::ControlModifier;
    switch (cursorAction) {
    case MoveNext:
    case MovePrevious: {
        const QModelIndex next = nextInTabOrder(current, cursorAction == MoveNext);
        return next.isValid() ? next : current;
    }
    case MoveRight:
    case MoveLeft:
        return neighbourInRow(current, cursorAction == MoveRight);
    case MoveHome:
        return firstOrLastInRow(toEdge ? 0 : current.row(), true);
    case MoveEnd:
        return firstOrLastInRow(toEdge ? m_model.rowCount() - 1 : current.row(), false);
    // Up, down and the page keys stay in their column, so the base class's steps will do.
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

// Picks the column for a cursor that is given only a row: the column it is in already, else the
// buffer's current column, else the first tab field, else the leftmost visible column. The first
// two count only if they are shown and, where there is a tab order, belong to it.
int DataViewTableView::columnForRow() const
{
    const QList<int> tabs = m_model.tabColumns();
    const auto fits = [&](int column) {
        return column >= 0 && !isColumnHidden(column) && (tabs.isEmpty() || tabs.contains(column));
    };
    if (const QModelIndex current = currentIndex(); current.isValid() && fits(current.column()))
        return current.column();
    if (const int named = m_model.fieldColumn(m_buffer.getcolumnname()); fits(named))
        return named;
    if (!tabs.isEmpty())
        return tabs.first();
    for (int visual = 0; visual < m_model.columnCount(); ++visual) {
        const int column = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(column))
            return column;
    }
    return 0;
}

void DataViewTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The grid's own accessible table tells a screen reader of the new cell,
    // and only while the grid has the keyboard.
    QAbstractItemView::currentChanged(current, previous);
    DataViewGridAccessible::announceFocus(this);
    // With the flag set, the cell was put there by a follow method and the buffer knows of it.
    // Otherwise the flag is raised here, so that the signals setrow and setcolumn give off do not
    // move the cell a second time.
    if (m_following || !current.isValid())
        return;
    m_following = true;
    m_buffer.setrow(current.row() + 1);
    const QString name = m_model.field(current.column()).name;
    // A field that is no column of the definition, such as a computed one, leaves the buffer's
    // current column as it was.
    if (m_buffer.definition().columnIndex(name) >= 0)
        m_buffer.setcolumn(name);
    m_following = false;
}

void DataViewTableView::followCurrentRow(long row)
{
    if (m_following)
        return;
    m_following = true;
    // Row 0 means no current row, and the invalid index takes the cursor away.
    setCurrentIndex(row > 0 ? m_model.index(int(row - 1), columnForRow()) : QModelIndex());
    m_following = false;
}

void DataViewTableView::followCurrentColumn(int column)
{
    const QList<DataViewColumn> &columns = m_buffer.definition().columns;
    if (m_following || column < 1 || column > columns.size())
        return;
    // The buffer's column number counts from 1 through the definition's columns, while the model's
    // columns are its fields. The name joins the two: column 2 is columns.at(1), looked up again
    // as a field.
    const int field = m_model.fieldColumn(columns.at(column - 1).name);
    const long row = m_buffer.getrow();
    if (field < 0 || isColumnHidden(field) || row < 1)
        return;
    m_following = true;
    setCurrentIndex(m_model.index(int(row - 1), field));
    m_following = false;
}

void DataViewTableView::followVisibility(const QString &name)
{
    const int column = m_model.fieldColumn(name);
    // The signal also carries the names of text objects, which have no model column and are passed
    // over.
    if (column >= 0)
        setColumnHidden(column, !m_buffer.isVisible(name));
}

void DataViewTableView::applyVisibility()
{
    for (int column = 0; column < m_model.columnCount(); ++column)
        setColumnHidden(column, !m_buffer.isVisible(m_model.field(column).name));
}

void DataViewTableView::keyPressEvent(QKeyEvent *event)
{
    // A cursor key the editor left alone moves on only once the entry has
    // been taken.
    if (state() == EditingState && DataViewFieldEditor::isCursorKey(*event) && !acceptText()) {
        // The key is used up here, so the cursor stays on the refused entry and no parent widget
        // acts on the key.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataViewTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // After the widget's own focus notice, which names the whole grid.
    QMetaObject::invokeMethod(this, [this] { DataViewGridAccessible::announceFocus(this); }, Qt::QueuedConnection);
}

bool DataViewTableView::focusNextPrevChild(bool next)
{
    // Returning true tells Qt that the focus move is dealt with, so the focus goes nowhere while
    // the editor is being hidden.
    if (m_closingEditor)
        return true;
    if (m_model.tabColumns().isEmpty())
        return QTableView::focusNextPrevChild(next);
    // Tab goes through the fields and stays on the last one, as in the form.
    if (state() != EditingState) {
        const QModelIndex target = currentIndex().isValid() ? nextInTabOrder(currentIndex(), next)
                                                            : moveCursor(next ? MoveNext : MovePrevious, {});
        if (target.isValid())
            setCurrentIndex(target);
    }
    return true;
}

void DataViewTableView::mousePressEvent(QMouseEvent *event)
{
    // A refused entry swallows the click: the cursor, the clicked row and the signal are all left
    // alone.
    if (!acceptText())
        return;
    const QModelIndex hit = indexAt(event->position().toPoint());
    const long row = hit.isValid() ? hit.row() + 1 : 0;
    // The clicked row is set before rowClicked is emitted, so that a receiver can already read it
    // from the buffer. It is 0 for a click outside the rows.
    m_buffer.setClickedRow(row);
    setFocus(Qt::MouseFocusReason);
    if (hit.isValid()) {
        const bool reachable = m_model.isReachable(hit.column());
        // A field outside the tab order takes no cursor: the row becomes
        // current in the column the cursor is in.
        const bool takesCursor = reachable || m_model.tabColumns().isEmpty();
        setCurrentIndex(takesCursor ? hit : m_model.index(hit.row(), columnForRow()));
        // The base class's handler is not called and the edit triggers name only keys, so a click
        // opens the editor here.
        if (reachable && event->button() == Qt::LeftButton)
            edit(hit);
    }
    emit rowClicked(row);
}

// The first press of a double-click has already come through mousePressEvent, so this handler only
// reports the row.
void DataViewTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex hit = indexAt(event->position().toPoint());
    emit rowDoubleClicked(hit.isValid() ? hit.row() + 1 : 0);
}
