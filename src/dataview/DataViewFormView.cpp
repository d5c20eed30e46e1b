/*
 * Draws the buffer's rows as equal blocks and lets the operator move, select and type in them. A
 * row's place follows from its number, the block height and the scroll bar, so no widget exists
 * per row; one editor at most lies over the field being typed into. Keys and clicks go through
 * moveTo, which updates the buffer, while changes made elsewhere arrive as buffer signals. The
 * entry reaches the buffer through commitEditor, and a refused entry keeps its editor open. The
 * edited row number must be kept in step with rows inserted and removed.
 */
#include "dataview/DataViewFormView.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewFieldEditor.h"
#include "dataview/DataViewFormAccessible.h"
#include "dataview/DataViewModel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <climits>

DataViewFormView::DataViewFormView(DataViewModel &model, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model), m_buffer(model.buffer())
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    DataViewFormAccessible::install();
    // The layout has to exist before the current column is followed at the end of the constructor,
    // since a column is accepted there only if it has a placement.
    relayout();

    const auto repaint = [this] { viewport()->update(); };
    // The editor goes before the rows are replaced, as its row number would then point at other
    // data. Its entry is not committed.
    connect(&m_buffer, &DataViewBuffer::aboutToReset, this, &DataViewFormView::dropEditor);
    connect(&m_buffer, &DataViewBuffer::resetDone, this, [this] {
        DataViewFormAccessible::rowsReset(this);
        updateScrollBars();
        viewport()->update();
    });
    connect(&m_buffer, &DataViewBuffer::rowInserted, this, [this](long row) {
        // A row inserted at or above the edited one pushes it down: an editor on row 5 moves to
        // row 6 when row 5 is inserted.
        if (m_editor && m_editorRow >= row)
            ++m_editorRow;
        DataViewFormAccessible::rowsReset(this);
        updateScrollBars();
        placeEditor();
        viewport()->update();
    });
    // Acts before the removal, while the row number is still right; the entry goes with its row.
    connect(&m_buffer, &DataViewBuffer::aboutToRemoveRow, this, [this](long row) {
        if (m_editor && m_editorRow == row)
            dropEditor();
    });
    connect(&m_buffer, &DataViewBuffer::rowRemoved, this, [this](long row) {
        // The editor of the removed row is already gone, so only an editor further down has to
        // move up by one.
        if (m_editor && m_editorRow > row)
            --m_editorRow;
        DataViewFormAccessible::rowsReset(this);
        updateScrollBars();
        placeEditor();
        viewport()->update();
    });
    connect(&m_buffer, &DataViewBuffer::itemChanged, this, repaint);
    connect(&m_buffer, &DataViewBuffer::selectionChanged, this, repaint);
    connect(&m_buffer, &DataViewBuffer::visibilityChanged, this, [this] {
        // Hiding or showing fields can leave the editor on a field that no longer takes entry.
        if (m_editor && !m_model.isReachable(m_editorField))
            dropEditor();
        relayout();
    });
    connect(&m_buffer, &DataViewBuffer::currentRowChanged, this, &DataViewFormView::followCurrentRow);
    connect(&m_buffer, &DataViewBuffer::currentColumnChanged, this, &DataViewFormView::followCurrentColumn);
    connect(&m_buffer, &DataViewBuffer::scrollRequested, this, &DataViewFormView::ensureVisible);
    followCurrentColumn(m_buffer.getcolumn());
}

QSize DataViewFormView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    // Asks for three blocks of height and for room beside the block for the vertical scroll bar.
    return QSize(m_layout.blockWidth() + frame + verticalScrollBar()->sizeHint().width(),
                 m_layout.blockHeight() * 3 + frame);
}

void DataViewFormView::relayout()
{
    const int blockHeight = m_layout.blockHeight();
    // The top row must be read with the old block height. Scrolled to 130 with blocks of 40 it is
    // row 4; if blocks become 60 high, the scroll value becomes 3 * 60 = 180.
    const long topRow = verticalScrollBar()->value() / blockHeight + 1;
    m_layout = DataViewFormLayout::arrange(m_buffer, fontMetrics(), viewport()->width());
    // The new range comes first, because a scroll bar cuts a value to the range it has at that
    // moment.
    updateScrollBars();
    // The row at the top stays at the top when the blocks change height.
    verticalScrollBar()->setValue(int(std::min<qint64>(qint64(topRow - 1) * m_layout.blockHeight(), INT_MAX)));
    // Setting the same scroll value again reports no scrolling, so the editor is placed here in
    // any case.
    placeEditor();
    viewport()->update();
}

void DataViewFormView::updateScrollBars()
{
    // Rows times height can pass the range of int, so the product is taken in 64 bits and cut to
    // what a scroll bar can hold.
    const qint64 contentHeight = qint64(m_buffer.rowcount()) * m_layout.blockHeight();
    const int pageHeight = viewport()->height();
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(contentHeight - pageHeight, 0, INT_MAX)));
    verticalScrollBar()->setPageStep(pageHeight);
    verticalScrollBar()->setSingleStep(std::max(1, fontMetrics().height() + 8));
    horizontalScrollBar()->setRange(0, std::max(0, m_layout.blockWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
}

QPoint DataViewFormView::blockOrigin(long row) const
{
    // Row 3 with blocks of 60, scrolled to 100, starts at 120 - 100 = 20. The limits of half the
    // int range leave room to add offsets within the block without overflow.
    const qint64 top = qint64(row - 1) * m_layout.blockHeight() - verticalScrollBar()->value();
    return QPoint(-horizontalScrollBar()->value(), int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)));
}

long DataViewFormView::rowAt(const QPoint &point) const
{
    const qint64 y = qint64(point.y()) + verticalScrollBar()->value();
    // Integer division rounds towards zero, so a point just above the first row would otherwise
    // count as row 1.
    if (y < 0)
        return 0;
    // With blocks of 60, y = 130 gives 2 + 1 = row 3. Points below the last row give 0.
    const long row = long(y / m_layout.blockHeight()) + 1;
    return row <= m_buffer.rowcount() ? row : 0;
}

QRect DataViewFormView::fieldRect(long row, const QString &field) const
{
    const DataViewFormLayout::Placement *placed = m_layout.placement(m_model.fieldColumn(field));
    // A field that is not in the layout, or a row outside the buffer, has an empty rectangle.
    if (!placed || row < 1 || row > m_buffer.rowcount())
        return {};
    return placed->value.translated(blockOrigin(row));
}

void DataViewFormView::ensureVisible(long row)
{
    if (row < 1 || row > m_buffer.rowcount())
        return;
    // Scrolls no further than needed. With blocks of 60, a viewport of 200 and a scroll value of
    // 50, row 5 ends at 300, past 250, so the value becomes 100.
    const qint64 top = qint64(row - 1) * m_layout.blockHeight();
    const qint64 bottom = top + m_layout.blockHeight();
    const int shown = verticalScrollBar()->value();
    if (top < shown)
        verticalScrollBar()->setValue(int(std::min<qint64>(top, INT_MAX)));
    else if (bottom > shown + viewport()->height())
        verticalScrollBar()->setValue(int(std::min<qint64>(bottom - viewport()->height(), INT_MAX)));
}

void DataViewFormView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const long rows = m_buffer.rowcount();
    const qint64 scrolled = verticalScrollBar()->value();
    // Only rows that touch the exposed area are painted, whatever the row count. Scrolled to 130
    // with 200 pixels exposed from the top and blocks of 60, these are rows 3 to 6.
    const long first = long((scrolled + area.top()) / m_layout.blockHeight()) + 1;
    const long last = std::min<long>(rows, long((scrolled + area.bottom()) / m_layout.blockHeight()) + 1);
    m_paintedRows = first <= last ? std::make_pair(first, last) : std::make_pair(0L, 0L);
    for (long row = first; row <= last; ++row)
        paintBlock(painter, row, blockOrigin(row));
}

void DataViewFormView::paintBlock(QPainter &painter, long row, const QPoint &origin)
{
    const QPalette &colours = palette();
    const bool selected = m_buffer.isSelected(row);
    const bool current = row == m_buffer.getrow();
    // The block is at least as wide as the viewport, so the highlight and the dividing line reach
    // the right edge.
    const QRect block(origin, QSize(std::max(viewport()->width(), m_layout.blockWidth()), m_layout.blockHeight()));
    if (selected)
        painter.fillRect(block, colours.color(QPalette::Highlight));
    const QColor captionColour = colours.color(selected ? QPalette::HighlightedText : QPalette::Text);
    for (const DataViewFormLayout::Placement &placed : m_layout.placements()) {
        const QString &name = m_model.field(placed.field).name;
        painter.setPen(captionColour);
        painter.drawText(placed.caption.translated(origin), int(Qt::AlignLeft | Qt::AlignVCenter),
                         m_model.field(placed.field).caption);
        if (m_editor && row == m_editorRow && placed.field == m_editorField)
            continue; // the editor covers it
        const QRect value = placed.value.translated(origin);
        const bool editable = m_model.isReachable(placed.field);
        // A field open to entry keeps its own box even in a selected row, which is why its text
        // below stays in the normal text colour.
        if (editable) {
            painter.fillRect(value, colours.color(QPalette::Base));
            painter.setPen(colours.color(QPalette::Mid));
            // A one pixel outline is drawn one pixel beyond the rectangle's width and height,
            // hence the smaller rectangle.
            painter.drawRect(value.adjusted(0, 0, -1, -1));
        }
        const FormattedText shown = m_buffer.getitemdisplay(row, name);
        QColor textColour = editable || !selected ? colours.color(QPalette::Text) : captionColour;
        // Red from the display format wins over the selection colours.
        if (shown.red)
            textColour = Qt::red;
        painter.setPen(textColour);
        const Qt::Alignment alignment = m_model.isNumber(placed.field) ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(value.adjusted(4, 0, -4, 0), int(alignment | Qt::AlignVCenter), shown.text);
        if (current && hasFocus() && placed.field == m_currentField) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = value;
            focus.backgroundColor = colours.color(QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
    if (current && hasFocus() && m_model.tabColumns().isEmpty()) {
        // A read-only form marks the row the commands act on.
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = block.adjusted(1, 1, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    painter.setPen(colours.color(QPalette::Midlight));
    painter.drawLine(block.bottomLeft(), block.bottomRight());
}

void DataViewFormView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void DataViewFormView::scrollContentsBy(int, int)
{
    // The blocks are drawn from the scroll values, so a full repaint replaces moving pixels; the
    // editor is a real widget and has to be moved along.
    placeEditor();
    viewport()->update();
}

void DataViewFormView::moveTo(long row, int field)
{
    m_currentField = field;
    // While this is set, the slots for the current row and column ignore the signals caused by the
    // calls below. They also do not take an open entry then, so an editor must be accepted before
    // a move.
    m_following = true;
    m_buffer.setrow(row);
    // A field without a column of its name becomes current here but leaves the buffer's column as
    // it was.
    if (field >= 0 && m_buffer.definition().columnIndex(m_model.field(field).name) >= 0)
        m_buffer.setcolumn(m_model.field(field).name);
    m_following = false;
    ensureVisible(row);
    viewport()->update();
    DataViewFormAccessible::announceFocus(this);
}

bool DataViewFormView::moveInTabOrder(bool forward)
{
    const QList<int> fields = m_model.tabColumns();
    long row = m_buffer.getrow();
    if (fields.isEmpty() || row < 1)
        return false;
    qsizetype position = fields.indexOf(m_currentField);
    // When the current field is not in the tab order, the start lies just outside the list:
    // forward then reaches the first field and backward the last.
    if (position < 0)
        position = forward ? -1 : fields.size();
    position += forward ? 1 : -1;
    // Past either end the move goes on in the neighbouring row. With fields 2, 5 and 7, Tab from
    // field 7 in row 1 leads to field 2 in row 2.
    if (position >= fields.size()) {
        ++row;
        position = 0;
    } else if (position < 0) {
        --row;
        position = fields.size() - 1;
    }
    if (row < 1 || row > m_buffer.rowcount())
        return false; // the last field stays where it is
    moveTo(row, fields.at(position));
    return true;
}

void DataViewFormView::moveRows(long delta)
{
    const long rows = m_buffer.rowcount();
    if (rows == 0)
        return;
    const long from = std::max(1L, m_buffer.getrow());
    // Steps past the ends stop at the first or last row: 5 rows up from row 3 gives -2, which
    // becomes 1. The field stays the same.
    moveTo(std::clamp(from + delta, 1L, rows), m_currentField);
}

void DataViewFormView::openEditor(long row, int field, const QKeyEvent *firstKey)
{
    if (!m_model.isReachable(field) || row < 1 || row > m_buffer.rowcount())
        return;
    // An editor already open is closed without a commit, so an entry worth keeping must be
    // accepted before this call.
    dropEditor();
    ensureVisible(row);
    const DataViewField &definition = m_model.field(field);
    m_editor = DataViewFieldEditor::create(viewport(), m_buffer, definition);
    // A screen reader reads the editor by the field's caption.
    m_editor->setAccessibleName(definition.caption.trimmed().remove(QRegularExpression(QStringLiteral(":$"))));
    m_editor->setAutoFillBackground(true);
    m_editorRow = row;
    m_editorField = field;
    DataViewFieldEditor::load(m_editor, m_buffer, row, definition);
    m_editor->installEventFilter(this);
    // Placed before it is shown, so that it does not appear at a wrong position first.
    placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    if (firstKey) {
        // The key that opened the editor is sent on as a copy, so the first character typed is not
        // lost.
        QKeyEvent forwarded(firstKey->type(), firstKey->key(), firstKey->modifiers(), firstKey->text(),
                            firstKey->isAutoRepeat(), ushort(firstKey->count()));
        QCoreApplication::sendEvent(m_editor, &forwarded);
    }
    viewport()->update();
}

bool DataViewFormView::commitEditor()
{
    // An entry equal to the loaded value counts as accepted without touching the buffer, so merely
    // passing through a field writes nothing.
    if (!m_editor || DataViewFieldEditor::isUnchanged(m_editor))
        return true;
    // The buffer may react to the entry by taking the focus away. The flag stops editorFocusOut
    // from committing the same entry a second time meanwhile.
    m_committing = true;
    const bool accepted = bool(m_buffer.setitemFromOperator(m_editorRow, m_model.field(m_editorField).name,
                                                            DataViewFieldEditor::typedText(m_editor)));
    m_committing = false;
    return accepted;
}

bool DataViewFormView::acceptText()
{
    // True means that nothing is left to take and the editor is closed. On false the caller must
    // give up its move, since the editor is still open.
    if (!m_editor)
        return true;
    if (!commitEditor()) {
        // The refused entry stays for the operator to correct.
        m_editor->setFocus(Qt::OtherFocusReason);
        return false;
    }
    dropEditor();
    return true;
}

void DataViewFormView::dropEditor()
{
    if (!m_editor)
        return;
    QWidget *editor = m_editor;
    // The member is cleared and the filter removed before focus and visibility change, because
    // those steps send events that could otherwise lead back here or into another commit.
    m_editor = nullptr;
    editor->removeEventFilter(this);
    // Hiding a focused editor would pass the focus on to the next field.
    if (editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    editor->hide();
    // Deletion waits for the event loop, as the editor may still be handling the key that closed
    // it.
    editor->deleteLater();
    m_editorRow = 0;
    m_editorField = -1;
    viewport()->update();
}

void DataViewFormView::placeEditor()
{
    if (!m_editor)
        return;
    const DataViewFormLayout::Placement *placed = m_layout.placement(m_editorField);
    // An editor whose row is scrolled away is placed outside the viewport, which clips it; it
    // stays open with its entry.
    if (placed)
        m_editor->setGeometry(placed->value.translated(blockOrigin(m_editorRow)));
}

void DataViewFormView::followCurrentRow(long row)
{
    // moveTo scrolls, repaints and announces by itself.
    if (m_following)
        return;
    // The cursor leaving the row takes the entry first, as it does in the grid.
    if (m_editor && m_editorRow != row)
        acceptText();
    ensureVisible(row);
    viewport()->update();
    DataViewFormAccessible::announceFocus(this);
}

void DataViewFormView::followCurrentColumn(int column)
{
    const QList<DataViewColumn> &columns = m_buffer.definition().columns;
    // Buffer columns count from 1, so column 3 is read at index 2; 0 or less means there is none
    // to follow.
    if (m_following || column < 1 || column > columns.size())
        return;
    const int field = m_model.fieldColumn(columns.at(column - 1).name);
    // In a form with entry fields the cursor stays off fields that cannot be typed into; in a
    // read-only form any shown field may be current.
    if (m_layout.placement(field) && (m_model.isReachable(field) || m_model.tabColumns().isEmpty())) {
        m_currentField = field;
        viewport()->update();
        DataViewFormAccessible::announceFocus(this);
    }
}

void DataViewFormView::mousePressEvent(QMouseEvent *event)
{
    // The open entry is taken first. If it is refused, the click has no further effect and the
    // cursor stays put.
    if (!acceptText())
        return;
    const QPoint point = event->position().toPoint();
    const long row = rowAt(point);
    // Stored before the click is reported below, so that a receiver can already read it; a click
    // below the last row stores 0.
    m_buffer.setClickedRow(row);
    setFocus(Qt::MouseFocusReason);
    if (row > 0) {
        const DataViewFormLayout::Placement *placed = m_layout.placementAt(point - blockOrigin(row));
        const bool reachable = placed && m_model.isReachable(placed->field);
        // A click beside the entry fields changes the row but keeps the field, or falls back to
        // the first field in tab order when the current one takes no entry.
        int field = m_currentField;
        if (reachable)
            field = placed->field;
        else if (!m_model.isReachable(field) && !m_model.tabColumns().isEmpty())
            field = m_model.tabColumns().first();
        moveTo(row, field);
        if (reachable && event->button() == Qt::LeftButton)
            openEditor(row, field);
    }
    emit rowClicked(row);
}

void DataViewFormView::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit rowDoubleClicked(rowAt(event->position().toPoint()));
}

bool DataViewFormView::focusNextPrevChild(bool next)
{
    // Qt asks here before Tab moves the focus. True keeps it in the form, and only a form without
    // entry fields passes Tab on to the next widget.
    if (!m_editor && moveInTabOrder(next))
        return true;
    if (!m_model.tabColumns().isEmpty())
        return true; // the last field keeps the cursor, as in the grid
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void DataViewFormView::keyPressEvent(QKeyEvent *event)
{
    // A cursor key reaching the form past an open editor moves on only once
    // the entry has been taken.
    if (m_editor && DataViewFieldEditor::isCursorKey(*event) && !acceptText())
        return;
    // A page is the number of whole blocks in view, 8 for a height of 500 and blocks of 60, but at
    // least one so that the page keys still move.
    const long rowsPerPage = std::max(1, viewport()->height() / m_layout.blockHeight());
    const bool toEdge = event->modifiers() & Qt::ControlModifier;
    const QList<int> fields = m_model.tabColumns();
    switch (event->key()) {
    case Qt::Key_Up:
        moveRows(-1);
        return;
    case Qt::Key_Down:
        moveRows(1);
        return;
    case Qt::Key_PageUp:
        moveRows(-rowsPerPage);
        return;
    case Qt::Key_PageDown:
        moveRows(rowsPerPage);
        return;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        // With Ctrl, or in a read-only form, Home and End go to the first or last row: a step of
        // the full row count is cut to the ends by moveRows. Otherwise they move within the row.
        if (toEdge || fields.isEmpty())
            moveRows(home ? -m_buffer.rowcount() : m_buffer.rowcount());
        else if (m_buffer.getrow() > 0)
            moveTo(m_buffer.getrow(), home ? fields.first() : fields.last());
        return;
    }
    case Qt::Key_F2:
        openEditor(m_buffer.getrow(), m_currentField);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // Combinations with Ctrl or Alt are left to shortcuts and do not start an entry.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable && m_model.isReachable(m_currentField) && m_buffer.getrow() > 0) {
        // Typing replaces the value of the field the cursor is in.
        openEditor(m_buffer.getrow(), m_currentField, event);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void DataViewFormView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // On first focus the cursor takes the first field in tab order, so typing has a target.
    if (m_currentField < 0 && !m_model.tabColumns().isEmpty())
        m_currentField = m_model.tabColumns().first();
    viewport()->update();
    // After the widget's own focus notice, which names the whole form.
    QMetaObject::invokeMethod(this, [this] { DataViewFormAccessible::announceFocus(this); }, Qt::QueuedConnection);
}

void DataViewFormView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The focus frame is painted only while the view has the focus, so losing it needs a repaint.
    viewport()->update();
}

bool DataViewFormView::eventFilter(QObject *object, QEvent *event)
{
    if (object != m_editor)
        return QAbstractScrollArea::eventFilter(object, event);
    // Key presses can be swallowed here, whereas a focus loss is only observed and still reaches
    // the editor.
    if (event->type() == QEvent::KeyPress)
        return editorKeyPress(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::FocusOut)
        editorFocusOut(static_cast<QFocusEvent *>(event));
    return false;
}

bool DataViewFormView::editorKeyPress(QKeyEvent *event)
{
    switch (DataViewFieldEditor::keyAction(*event)) {
    case DataViewFieldEditor::KeyAction::CommitNext:
    case DataViewFieldEditor::KeyAction::CommitPrevious: {
        const bool forward = DataViewFieldEditor::keyAction(*event) == DataViewFieldEditor::KeyAction::CommitNext;
        // The move updates the current row and field, and the next editor opens there. At the last
        // field the entry is taken and the editor closed with no new one opened.
        if (acceptText() && moveInTabOrder(forward))
            openEditor(m_buffer.getrow(), m_currentField);
        // The key counts as handled even when the entry was refused, or Tab would still move the
        // focus away.
        return true;
    }
    case DataViewFieldEditor::KeyAction::Cancel:
        dropEditor();
        setFocus(Qt::OtherFocusReason);
        return true;
    case DataViewFieldEditor::KeyAction::None:
        break;
    }
    // Row keys leave a line editor for the next row once the entry is taken;
    // a drop-down keeps them to pick from its list.
    const bool rowKey = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down
                        || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (rowKey && !qobject_cast<const QComboBox *>(m_editor.data())) {
        // By now the editor is closed, so the key moves the row as usual and no editor opens in
        // the new row.
        if (acceptText())
            keyPressEvent(event);
        return true;
    }
    return false;
}

void DataViewFormView::editorFocusOut(QFocusEvent *event)
{
    // A message box, a drop-down popup or another window taking the focus
    // leaves the entry as it is; so does a click on the form, which commits
    // before it moves the cursor.
    const Qt::FocusReason reason = event->reason();
    if (m_committing || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // Walks up from the widget that has the focus now; if it lies in this view, the entry is left
    // alone.
    for (const QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == this)
            return;
    }
    // The calls below run later, when this editor may be deleted or another opened. The guarded
    // pointer turns null in the first case, and the comparison protects the newer editor in the
    // second.
    QPointer<QWidget> editor = m_editor;
    if (commitEditor()) {
        QMetaObject::invokeMethod(
            this, [this, editor] { if (editor && editor == m_editor) dropEditor(); }, Qt::QueuedConnection);
    } else {
        // The focus returns to a refused entry only after the current focus change has finished;
        // asking for it inside the event would interfere with that change.
        QMetaObject::invokeMethod(this, [editor] { if (editor) editor->setFocus(); }, Qt::QueuedConnection);
    }
}
