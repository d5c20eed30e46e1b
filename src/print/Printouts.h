#pragma once

#include "data/ProducerKey.h"

#include <QString>

class Connection;
class QPagedPaintDevice;
struct RatingFigures;

// The two printed documents of a worksheet, for the windows and the
// command-line tool alike: each is read from the database by the producer key
// and carries the figures of the worksheet's last recalculation.
namespace Printouts {

enum class Document {
    Worksheet,        // d_print: producer block, history table, result lines
    WrittenAgreement, // d_writen_agre_prod
};

struct Outcome
{
    enum class Result {
        Printed,
        DatabaseFailed, // a statement failed
        RowMissing,     // the agreement's producer, agency, company or county row is missing
        FileFailed,     // the PDF file could not be written
    };

    Result result = Result::Printed;
    // Why nothing was printed, as a sentence for the operator.
    QString message;
    explicit operator bool() const { return result == Result::Printed; }
};

// Sets the document's paper and margins on the device and renders it there.
// Nothing is drawn (and the outcome says why) when the database cannot be
// read, or, for the agreement, when the producer, its agency, the agency's
// company or its county row is missing.
Outcome render(Document document, Connection &sqlca, const ProducerKey &key, const RatingFigures &figures,
               QPagedPaintDevice &device);

// Renders into a PDF file. The file is written beside `path` under another
// name and takes its place only when complete; on failure an existing file
// at `path` stays as it was.
Outcome writePdf(Document document, Connection &sqlca, const ProducerKey &key, const RatingFigures &figures,
                 const QString &path);

} // namespace Printouts
