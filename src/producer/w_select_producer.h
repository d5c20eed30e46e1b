#pragma once

#include "producer/ProducerFilter.h"
#include "shell/Sheet.h"

#include <QPointer>

#include <memory>

class DataViewBuffer;
class DataViewForm;
class QAction;
class QLineEdit;

// The list of every producer, where the operator finds one to open in a
// worksheet or to delete with the whole crop history. A filter line above
// the list narrows it to the producers whose name, company, SSN or tax id or
// county contains what is typed. While it is open, the frame's own Select
// Producer item is disabled.
class w_select_producer : public Sheet
{
    Q_OBJECT

public:
    w_select_producer(Connection &sqlca, SheetHost *host, QWidget *parent = nullptr);
    ~w_select_producer() override;

    QString windowClass() const override { return QStringLiteral("w_select_producer"); }
    QString menuName() const override { return QStringLiteral("m_sheet_selectproducer"); }
    QSize sizeHint() const override;

    DataViewBuffer &list() const { return *m_list; }
    DataViewForm *control() const { return m_control; }
    QLineEdit *filterLine() const { return m_filterLine; }

public slots:
    // Opens the worksheet of the current row, after this command has finished.
    void ue_retrieve();
    // Deletes the producer of the current row with the crop history, once
    // the operator has confirmed it.
    void ue_delete();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list's double-click: the worksheet of the current row.
    void openCurrentProducer();
    void highlight(long row);
    void retrieveList();
    // Retrieves the list again after a producer was saved or deleted elsewhere.
    void refreshList();
    void applyFilter();
    void releaseFrameItem();

    std::unique_ptr<DataViewBuffer> m_list;
    DataViewForm *m_control = nullptr;
    QLineEdit *m_filterLine = nullptr;
    ProducerFilter m_filter;
    QPointer<QAction> m_frameSelectItem;
};
