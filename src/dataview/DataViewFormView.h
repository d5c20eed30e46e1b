#pragma once

#include "dataview/DataViewFormLayout.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <utility>

class DataViewBuffer;
class DataViewModel;

// The rows of a data view form, one block of captions and fields per row.
// Only the blocks in sight are painted, straight from the buffer, and one
// editor at a time is put over the field being edited, so a form of a
// hundred thousand rows costs no more than a form of ten. The keyboard moves
// through the fields in tab order; a form whose fields are all outside the
// tab order is read only and never opens an editor.
class DataViewFormView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit DataViewFormView(DataViewModel &model, QWidget *parent = nullptr);

    const DataViewFormLayout &formLayout() const { return m_layout; }
    DataViewModel &dataViewModel() const { return m_model; }
    // The field the cursor is in (an index into the definition's fields),
    // -1 when none; and where the open editor is.
    int currentField() const { return m_currentField; }
    long editorRow() const { return m_editorRow; }
    int editorField() const { return m_editorField; }
    // Commits the open editor; false when the entry was refused (the editor
    // stays open with it). True when no editor is open.
    bool acceptText();
    QWidget *activeEditor() const { return m_editor; }
    // Where a row's field is drawn, in viewport coordinates; empty when the
    // field is not shown.
    QRect fieldRect(long row, const QString &field) const;
    // The row drawn at a viewport point, 0 below the last row.
    long rowAt(const QPoint &point) const;
    // The first and last row drawn by the latest paint (0, 0 when none).
    std::pair<long, long> paintedRows() const { return m_paintedRows; }

    QSize sizeHint() const override;

signals:
    void rowClicked(long row);
    void rowDoubleClicked(long row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void paintBlock(QPainter &painter, long row, const QPoint &origin);
    void relayout();
    void updateScrollBars();
    QPoint blockOrigin(long row) const;
    void ensureVisible(long row);
    bool moveInTabOrder(bool forward);
    void moveTo(long row, int field);
    void moveRows(long delta);
    void openEditor(long row, int field, const QKeyEvent *firstKey = nullptr);
    bool commitEditor();
    void dropEditor();
    void placeEditor();
    bool editorKeyPress(QKeyEvent *event);
    void editorFocusOut(QFocusEvent *event);
    void followCurrentRow(long row);
    void followCurrentColumn(int column);

    DataViewModel &m_model;
    DataViewBuffer &m_buffer;
    DataViewFormLayout m_layout;
    int m_currentField = -1;
    QPointer<QWidget> m_editor;
    long m_editorRow = 0;
    int m_editorField = -1;
    bool m_committing = false;
    bool m_following = false;
    std::pair<long, long> m_paintedRows{0, 0};
};
