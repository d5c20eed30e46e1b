#pragma once

#include "producer/ProducerWorksheet.h"

#include <QObject>
#include <QString>

#include <functional>

// Carries a worksheet's print commands out: the worksheet printout or the
// written agreement, on the default printer without a dialog, in a preview,
// or into a PDF file. A machine without a default printer is told so and
// offered a PDF file instead.
class WorksheetPrinting : public QObject
{
    Q_OBJECT

public:
    // Asks where a PDF file goes; an empty answer cancels. The desktop asks
    // with a file dialog, tests answer themselves.
    using FileChooser = std::function<QString(QWidget *parent, const QString &suggestedPath)>;

    explicit WorksheetPrinting(ProducerWorksheet &worksheet);

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // The default printer's name; empty when the machine has none. Tests set it.
    void setDefaultPrinterName(std::function<QString()> name) { m_defaultPrinter = std::move(name); }

    void print(ProducerWorksheet::Printout kind, ProducerWorksheet::Output output);

private:
    void toPrinter(ProducerWorksheet::Printout kind);
    void toPreview(ProducerWorksheet::Printout kind);
    void toPdf(ProducerWorksheet::Printout kind);
    // "Worksheet SSN state county": the print job's name and the PDF file's suggested name.
    QString documentName(ProducerWorksheet::Printout kind) const;

    ProducerWorksheet &m_worksheet;
    FileChooser m_chooseFile;
    std::function<QString()> m_defaultPrinter;
};
