/*
 * Turns a worksheet's print request into output: the constructor connects the request signal to
 * print(), which hands the kind of printout to one of three routes. Each route renders through
 * Printouts with the worksheet's current keys and the figures of its last recalculation, so
 * nothing is rated again here. A failed outcome ends in one shared message box, and the printer
 * route can pass over to the PDF route when no default printer exists.
 */
#include "producer/WorksheetPrinting.h"

#include "core/Messages.h"
#include "print/Printouts.h"
#include "rating/RatingFigures.h"
#include "shell/SaveFileDialog.h"

#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace {

const QString printTitle = QStringLiteral("Print");

// Everything but WorkSheet counts as the written agreement, here as in nameOf() and
// documentName(); a third kind of printout needs a branch in all three.
Printouts::Document documentOf(ProducerWorksheet::Printout kind)
{
    return kind == ProducerWorksheet::Printout::WorkSheet ? Printouts::Document::Worksheet
                                                          : Printouts::Document::WrittenAgreement;
}

QString nameOf(ProducerWorksheet::Printout kind)
{
    return kind == ProducerWorksheet::Printout::WorkSheet ? QStringLiteral("worksheet")
                                                          : QStringLiteral("written agreement");
}

void reportNothingPrinted(const Printouts::Outcome &outcome)
{
    Messages::show(printTitle, outcome.message, Messages::Icon::StopSign);
}

} // namespace

// Being a child of the worksheet, this object is deleted with it, so the captured reference lasts
// as long as the chooser. Both functions are defaults that the setters can replace.
WorksheetPrinting::WorksheetPrinting(ProducerWorksheet &worksheet)
    : QObject(&worksheet), m_worksheet(worksheet),
      m_chooseFile([&worksheet](QWidget *parent, const QString &suggested) {
          return chooseSaveFile(parent, &worksheet.sqlca(), QStringLiteral("Save as PDF"), suggested,
                                QStringLiteral("PDF files (*.pdf)"));
      }),
      m_defaultPrinter([] { return QPrinterInfo::defaultPrinterName(); })
{
    connect(&worksheet, &ProducerWorksheet::printRequested, this, &WorksheetPrinting::print);
}

void WorksheetPrinting::print(ProducerWorksheet::Printout kind, ProducerWorksheet::Output output)
{
    switch (output) {
    case ProducerWorksheet::Output::Printer:
        toPrinter(kind);
        break;
    case ProducerWorksheet::Output::Preview:
        toPreview(kind);
        break;
    case ProducerWorksheet::Output::Pdf:
        toPdf(kind);
        break;
    }
}

void WorksheetPrinting::toPrinter(ProducerWorksheet::Printout kind)
{
    // Looked up anew for each command, so a default printer set while the worksheet is open is
    // found.
    const QString printerName = m_defaultPrinter();
    if (printerName.isEmpty()) {
        const int answer = Messages::show(
            printTitle,
            QStringLiteral("This computer has no default printer, so the %1 cannot be printed.\n\n"
                           "Save it as a PDF file instead?")
                .arg(nameOf(kind)),
            Messages::Icon::Question, Messages::Buttons::YesNo, 1);
        // Any answer but 1 ends the command with no output and no further message.
        if (answer == 1)
            toPdf(kind);
        return;
    }
    QPrinter printer(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
    // The name the print queue shows, so a clerk can tell whose pages are waiting.
    printer.setDocName(documentName(kind));
    const Printouts::Outcome outcome =
        Printouts::render(documentOf(kind), m_worksheet.sqlca(),
                          {m_worksheet.is_ssn, m_worksheet.is_state_cd, m_worksheet.is_county_cd},
                          m_worksheet.figures(), printer);
    if (!outcome)
        reportNothingPrinted(outcome);
}

QString WorksheetPrinting::documentName(ProducerWorksheet::Printout kind) const
{
    // One arg() call fills all four places in a single pass, so a percent sign inside a value is
    // not taken for a placeholder.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(kind == ProducerWorksheet::Printout::WorkSheet ? QStringLiteral("Worksheet")
                                                             : QStringLiteral("Agreement"),
             m_worksheet.is_ssn, m_worksheet.is_state_cd, m_worksheet.is_county_cd);
}

void WorksheetPrinting::toPreview(ProducerWorksheet::Printout kind)
{
    // Declared before the dialog, which keeps a pointer to it, and so destroyed after it.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, &m_worksheet);
    preview.setWindowTitle(QStringLiteral("Print Preview - %1").arg(nameOf(kind)));
    Printouts::Outcome outcome;
    // The dialog asks for the pages again whenever it redraws or prints, and each time the
    // document is rendered anew onto the device it passes. The locals captured by reference last
    // because exec() returns before they go.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *device) {
        outcome = Printouts::render(documentOf(kind), m_worksheet.sqlca(),
                                    {m_worksheet.is_ssn, m_worksheet.is_state_cd, m_worksheet.is_county_cd},
                                    m_worksheet.figures(), *device);
    });
    // The document is read once before the dialog shows, so a producer that
    // cannot be printed is told instead of an empty preview.
    outcome = Printouts::render(documentOf(kind), m_worksheet.sqlca(),
                                {m_worksheet.is_ssn, m_worksheet.is_state_cd, m_worksheet.is_county_cd},
                                m_worksheet.figures(), printer);
    if (!outcome) {
        reportNothingPrinted(outcome);
        return;
    }
    preview.exec();
}

void WorksheetPrinting::toPdf(ProducerWorksheet::Printout kind)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A slash would be read as a folder separator, so the number 12/3 with state 01 and county 005
    // suggests "Worksheet 12-3 01 005.pdf". The home folder stands in when the system names no
    // documents folder.
    const QString suggested = QDir(folder.isEmpty() ? QDir::homePath() : folder)
                                  .filePath(documentName(kind).replace(QLatin1Char('/'), QLatin1Char('-')) +
                                            QStringLiteral(".pdf"));
    const QString path = m_chooseFile(&m_worksheet, suggested);
    if (path.isEmpty())
        return;
    const Printouts::Outcome outcome =
        Printouts::writePdf(documentOf(kind), m_worksheet.sqlca(),
                            {m_worksheet.is_ssn, m_worksheet.is_state_cd, m_worksheet.is_county_cd},
                            m_worksheet.figures(), path);
    if (!outcome)
        reportNothingPrinted(outcome);
}
