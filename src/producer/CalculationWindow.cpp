/*
 * Shows one calculation record in a text browser and sends the same record to a printer or a PDF
 * file. The window is a child of its worksheet, and that relation is how an open one is found
 * again. showRecord keeps a copy of the record, which printing and saving later render afresh
 * through CalculationPage instead of taking the browser's text. An event filter on the worksheet
 * lets the window close after it.
 */
#include "producer/CalculationWindow.h"

#include "producer/CalculationPage.h"
#include "core/Messages.h"
#include "shell/SaveFileDialog.h"
#include "shell/Sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The title until the first record is shown, and the title of the error messages.
const QString calculationTitle = QStringLiteral("Show Calculation");

// Around the page on paper that comes without margins of its own.
const QMarginsF paperMargins(20, 20, 20, 20);

// The system name; a screen reader reads the title and the buttons' captions.
void name(QWidget *widget, const QString &systemName)
{
    widget->setObjectName(systemName);
}

} // namespace

// Searches direct children only, so a window belonging to some widget deeper inside the sheet is
// not taken for this one.
CalculationWindow *CalculationWindow::of(QWidget *sheet)
{
    return sheet ? sheet->findChild<CalculationWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

CalculationWindow *CalculationWindow::openFor(QWidget *sheet, const RatingRecord &record)
{
    CalculationWindow *window = of(sheet);
    if (!window)
        window = new CalculationWindow(sheet);
    window->showRecord(record);
    // Placed only while hidden: a window the operator has moved stays where it is when asked for
    // again.
    if (!window->isVisible()) {
        window->placeBesideSheet();
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

CalculationWindow::CalculationWindow(QWidget *sheet)
    : QWidget(sheet, Qt::Window), m_sheet(sheet), m_page(new QTextBrowser(this)),
      m_print(new QPushButton(tr("&Print..."), this)), m_saveAsPdf(new QPushButton(tr("Save as P&DF..."), this)),
      m_close(new QPushButton(tr("&Close"), this))
{
    name(this, QStringLiteral("w_show_calculation"));
    name(m_page, QStringLiteral("calculation_page"));
    name(m_print, QStringLiteral("cb_print"));
    name(m_saveAsPdf, QStringLiteral("cb_save_pdf"));
    name(m_close, QStringLiteral("cb_close"));
    setWindowTitle(calculationTitle);
    // Closing also deletes the window, so a later openFor builds a new one instead of finding a
    // hidden one.
    setAttribute(Qt::WA_DeleteOnClose);
    // A click on a link must not replace the calculation with another page.
    m_page->setOpenLinks(false);
    // Names and numbers never break inside; a line breaks between words only.
    m_page->setWordWrapMode(QTextOption::WordWrap);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_saveAsPdf);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_page);
    layout->addLayout(buttons);
    resize(720, 760);

    connect(m_print, &QPushButton::clicked, this, &CalculationWindow::print);
    connect(m_saveAsPdf, &QPushButton::clicked, this, &CalculationWindow::saveAsPdfAsked);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Needed for eventFilter to see the worksheet's close event.
    if (sheet)
        sheet->installEventFilter(this);
}

QTextDocument *CalculationWindow::document() const
{
    return m_page->document();
}

void CalculationWindow::showRecord(const RatingRecord &record)
{
    m_record = record;
    setWindowTitle(CalculationPage::title(record));
    // Setting new HTML takes the view back to the top, so the position is read before and set
    // after. The scroll bar limits it to its range if the new page is shorter.
    const int place = m_page->verticalScrollBar()->value();
    m_page->setHtml(CalculationPage::html(record));
    m_page->verticalScrollBar()->setValue(place);
}

void CalculationWindow::printTo(QPagedPaintDevice &device)
{
    // Applies only when all four margins are zero; margins chosen in the print dialog are kept.
    if (device.pageLayout().margins().isNull())
        device.setPageMargins(paperMargins, QPageLayout::Millimeter);
    CalculationPage::print(m_record, device);
}

void CalculationWindow::print()
{
    QPrinter printer;
    printer.setDocName(CalculationPage::title(m_record));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

bool CalculationWindow::saveAsPdf(const QString &path)
{
    // Written aside and put in place only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        Messages::show(calculationTitle, tr("Cannot save the calculation as %1: %2").arg(path, file.errorString()),
                       Messages::Icon::StopSign);
        return false;
    }
    {
        // The writer lives in a block of its own so that it is gone, with its output written,
        // before the file is committed.
        QPdfWriter writer(&file);
        writer.setTitle(CalculationPage::title(m_record));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        printTo(writer);
    }
    // Also fails when an earlier write failed, so this one check covers the whole output, and an
    // existing file at the path stays untouched.
    if (!file.commit()) {
        Messages::show(calculationTitle, tr("Cannot save the calculation as %1: %2").arg(path, file.errorString()),
                       Messages::Icon::StopSign);
        return false;
    }
    return true;
}

void CalculationWindow::saveAsPdfAsked()
{
    // If the parent is gone or is no Sheet, the cast gives null and the file dialog gets no
    // connection.
    const auto *sheet = qobject_cast<const Sheet *>(m_sheet.data());
    const QString path = chooseSaveFile(this, sheet ? &sheet->sqlca() : nullptr, tr("Save as PDF"),
                                        CalculationPage::fileName(m_record), tr("PDF files (*.pdf)"));
    if (!path.isEmpty())
        saveAsPdf(path);
}

bool CalculationWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A worksheet may refuse to close; look once the close has been decided.
    if (watched == m_sheet && event->type() == QEvent::Close) {
        // Runs once the close event has been handled. A worksheet that refused is still visible,
        // and this window stays; one that is hidden or deleted takes it along. With this window as
        // context, the timer does nothing if the window goes first.
        QTimer::singleShot(0, this, [this] {
            if (!m_sheet || !m_sheet->isVisible())
                close();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void CalculationWindow::placeBesideSheet()
{
    if (!m_sheet)
        return;
    const QRect sheetArea(m_sheet->mapToGlobal(QPoint(0, 0)), m_sheet->size());
    // Tries 12 pixels to the right of the sheet. If a 720 wide window would start at 1512 on a
    // screen ending at 1919, it moves back to 1199 and overlaps the sheet. The std::max calls keep
    // the left and top edges on the screen when the window is larger than it.
    QPoint place(sheetArea.right() + 12, sheetArea.top());
    if (const QScreen *screen = m_sheet->screen()) {
        const QRect available = screen->availableGeometry();
        if (place.x() + width() > available.right())
            place.setX(std::max(available.left(), available.right() - width()));
        if (place.y() + height() > available.bottom())
            place.setY(std::max(available.top(), available.bottom() - height()));
    }
    move(place);
}
