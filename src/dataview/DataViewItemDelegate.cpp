/*
 * Takes an entry from the buffer into an editor and back. A committing key, or the focus leaving
 * the view, emits commitData, which leads the view to setModelData(), and only then closeEditor;
 * that order lets the view know whether the entry was taken before it deals with closing. The open
 * editor and the last result are mutable because Qt's const overrides have to record them.
 */
#include "dataview/DataViewItemDelegate.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewFieldEditor.h"
#include "dataview/DataViewModel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

DataViewItemDelegate::DataViewItemDelegate(DataViewModel &model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget *DataViewItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    QWidget *editor = DataViewFieldEditor::create(parent, m_model.buffer(), m_model.field(index.column()));
    // The editor lies over the painted cell, whose text would otherwise show through.
    editor->setAutoFillBackground(true);
    m_editor = editor;
    return editor;
}

void DataViewItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    DataViewFieldEditor::load(editor, m_model.buffer(), index.row() + 1, m_model.field(index.column()));
}

void DataViewItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // An editor left as it was loaded stores nothing, so the row stays unchanged.
    m_lastCommitAccepted =
        DataViewFieldEditor::isUnchanged(editor) || model->setData(index, DataViewFieldEditor::typedText(editor));
}

void DataViewItemDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Destroying an older editor must not forget a newer one. The pointer is cleared here because
    // Qt's default only schedules the deletion, and until then the QPointer would still hold the
    // widget.
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DataViewItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The highlight follows the buffer alone, so the flag is also cleared when the view's own
    // selection had set it.
    if (m_model.buffer().isSelected(index.row() + 1))
        option->state |= QStyle::State_Selected;
    else
        option->state &= ~QStyle::State_Selected;
}

bool DataViewItemDelegate::focusStaysInView(const QWidget *editor) const
{
    // The editor sits on the view's viewport; a click on the view is handled
    // by the view itself, which commits first.
    const QWidget *view = editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr;
    // Walking up from the focused widget also finds children of the editor and other widgets
    // inside the view. With no focused widget in the application the loop does not run and the
    // answer is false.
    for (const QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == editor || w == view)
            return true;
    }
    return false;
}

bool DataViewItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (!editor)
        return false;
    if (event->type() == QEvent::KeyPress) {
        // A handled key returns true and so never reaches the editor; a key without an action goes
        // on to it as ordinary typing.
        switch (DataViewFieldEditor::keyAction(*static_cast<QKeyEvent *>(event))) {
        case DataViewFieldEditor::KeyAction::CommitNext:
            emit commitData(editor);
            emit closeEditor(editor, EditNextItem);
            return true;
        case DataViewFieldEditor::KeyAction::CommitPrevious:
            emit commitData(editor);
            emit closeEditor(editor, EditPreviousItem);
            return true;
        case DataViewFieldEditor::KeyAction::Cancel:
            // No commitData is emitted here, so the entry is dropped and the buffer keeps its
            // value.
            emit closeEditor(editor, RevertModelCache);
            return true;
        case DataViewFieldEditor::KeyAction::None:
            return false;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // A message box, a drop-down popup or another window taking the focus
        // leaves the entry as it is.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || focusStaysInView(editor))
            return false;
        emit commitData(editor);
        emit closeEditor(editor, NoHint);
        // The event is passed on even after the commit, since the editor needs its own focus
        // handling.
        return false;
    }
    return false;
}
