#pragma once

#include "rating/ProducerBatch.h"
#include "services/Failure.h"

#include <QString>

#include <optional>

class Connection;
class QIODevice;

// Rates producers without a worksheet, through the same calculation chain,
// and writes the rate table (see RateTable): one line per producer, in key
// order, or one spreadsheet sheet. The calendar must be read first.
//
// Numbers are written as exact text: in JSON lines as JSON numbers copied
// verbatim from that text (never through a binary double), in CSV as the bare
// text. Null is JSON null or an empty CSV field. Conditions that left figures
// empty go into the producer's own line under "notices", so a large run never
// floods the error output.
namespace RateReport {

// Text is the readable record of each rating.
enum class Format { JsonLines, Csv, Text };

struct Outcome
{
    // Refused: the producer named is not there.
    Failure failure;
    long producers = 0;
};

// Writes the lines into `out`. `explain`: each rating is recorded, and each
// JSON line carries its record under "steps".
Outcome writeLines(Connection &sqlca, const std::optional<ProducerBatch::Key> &only, Format format, bool explain,
                   QIODevice &out);

// Writes one sheet: a header row, a row per producer with its key columns
// frozen, figures as numbers, the expiration as a date.
Outcome writeSheet(Connection &sqlca, const std::optional<ProducerBatch::Key> &only, const QString &path);

} // namespace RateReport
