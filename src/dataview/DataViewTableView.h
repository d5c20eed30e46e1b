#pragma once

#include <QPointer>
#include <QTableView>

class DataViewBuffer;
class DataViewItemDelegate;
class DataViewModel;

// The rows of a data view grid: a table over the buffer's model that moves
// the way the definition's tab order says, keeps a refused entry open in its
// editor, and keeps its current cell, the buffer's current row and column
// and the clicked row in step.
class DataViewTableView : public QTableView
{
    Q_OBJECT

public:
    DataViewTableView(DataViewModel &model, QWidget *parent = nullptr);

    DataViewModel &dataViewModel() const { return m_model; }
    // Commits the open editor; false when the entry was refused (the editor
    // stays open with it). True when no editor is open.
    bool acceptText();
    QWidget *activeEditor() const;

signals:
    void rowClicked(long row);
    void rowDoubleClicked(long row);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The next (or previous) reachable cell after `from` in tab order, going
    // on into the next row; invalid past the last one.
    QModelIndex nextInTabOrder(const QModelIndex &from, bool forward) const;
    QModelIndex neighbourInRow(const QModelIndex &from, bool forward) const;
    QModelIndex firstOrLastInRow(int row, bool first) const;
    int columnForRow() const;
    int preferredWidth(int column) const;
    void followCurrentRow(long row);
    void followCurrentColumn(int column);
    void followVisibility(const QString &name);
    void applyVisibility();

    DataViewModel &m_model;
    DataViewBuffer &m_buffer;
    DataViewItemDelegate *m_delegate;
    QPointer<QWidget> m_refusedEditor;
    bool m_following = false;
    bool m_closingEditor = false;
};
