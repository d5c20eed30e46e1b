#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class DataViewModel;

// Paints and edits the cells of a data view grid: the field's own editor
// (DataViewFieldEditor), the keys of a grid (Tab and Enter commit and move on,
// Escape drops the entry) and the buffer's row highlight. It remembers
// whether the last commit was taken, so the view can keep a refused entry
// open for correction.
class DataViewItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DataViewItemDelegate(DataViewModel &model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    QWidget *openEditor() const { return m_editor; }
    void forgetCommitResult() { m_lastCommitAccepted = true; }
    bool lastCommitAccepted() const { return m_lastCommitAccepted; }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    bool focusStaysInView(const QWidget *editor) const;

    DataViewModel &m_model;
    mutable QPointer<QWidget> m_editor;
    mutable bool m_lastCommitAccepted = true;
};
