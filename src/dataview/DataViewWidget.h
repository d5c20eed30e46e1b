#pragma once

#include <QWidget>

class DataViewBuffer;

// What a window holds of a data view control: the presentation of a buffer,
// as a grid or a form after the definition's presentation. The buffer stays
// the window's and must outlive the widget; the widget follows it through its
// signals and hands the operator's entries to it.
class DataViewWidget : public QWidget
{
    Q_OBJECT

public:
    // A grid or a form, as the buffer's definition asks.
    static DataViewWidget *create(DataViewBuffer &buffer, QWidget *parent = nullptr);

    DataViewBuffer &buffer() const { return m_buffer; }

    // Commits the entry being typed (before a save, say); false when the
    // buffer refused it, which leaves the editor open with the entry.
    virtual bool acceptText() = 0;
    // The open editor, nullptr when none.
    virtual QWidget *activeEditor() const = 0;
    // The widget the rows are drawn on, and where a row's field is drawn on
    // it (empty when not shown).
    virtual QWidget *rowArea() const = 0;
    virtual QRect fieldRect(long row, const QString &field) const = 0;

signals:
    // A click or double-click in the rows: the row under the pointer, 0
    // outside the rows. The buffer's clicked row is already set.
    void clicked(long row);
    void doubleClicked(long row);

protected:
    explicit DataViewWidget(DataViewBuffer &buffer, QWidget *parent = nullptr);

private:
    DataViewBuffer &m_buffer;
};
