#pragma once

#include "rating/RatingRecord.h"

#include <QPointer>
#include <QWidget>

class QPagedPaintDevice;
class QPushButton;
class QTextBrowser;
class QTextDocument;

// "Show Calculation...": a non-modal window beside a worksheet that shows
// the record of the worksheet's last recalculation as a readable page and
// can print it or save it as PDF, titled after the producer it rated. It belongs to its worksheet: it follows
// every recalculation given to showRecord and closes with the worksheet.
class CalculationWindow : public QWidget
{
    Q_OBJECT

public:
    // The worksheet's window, opened beside `sheet` on first use and raised
    // afterwards, showing `record`.
    static CalculationWindow *openFor(QWidget *sheet, const RatingRecord &record);
    // The window already open for `sheet`, or nullptr.
    static CalculationWindow *of(QWidget *sheet);

    explicit CalculationWindow(QWidget *sheet);

    QTextDocument *document() const;

    // Renders the page to any paged device (a printer, a PDF writer).
    void printTo(QPagedPaintDevice &device);
    // Writes the page as a PDF file; on failure tells the operator which file
    // and why, leaves an existing file as it was, and returns false.
    bool saveAsPdf(const QString &path);

public slots:
    // Shows the record of a recalculation, keeping the reader's place on the page.
    void showRecord(const RatingRecord &record);
    // The print dialog, then the printer it chose.
    void print();
    // A file dialog, then saveAsPdf.
    void saveAsPdfAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeBesideSheet();

    QPointer<QWidget> m_sheet;
    RatingRecord m_record;
    QTextBrowser *m_page;
    QPushButton *m_print;
    QPushButton *m_saveAsPdf;
    QPushButton *m_close;
};
