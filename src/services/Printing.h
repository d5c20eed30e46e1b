#pragma once

#include "print/Printouts.h"
#include "rating/ProducerBatch.h"
#include "services/Failure.h"

#include <QString>

#include <functional>

class Connection;

// Rates producers as freshly opened worksheets would and prints their
// documents into PDF files: one producer's worksheet or written agreement, or
// the agreements of every rated producer into a folder. A producer that
// cannot be rated prints nothing, nor does an agreement whose producer lacks
// its agency, company or county row. The calendar must be read first.
namespace Printing {

// Refused: the producer is missing, cannot be rated or lacks a row its
// document needs, or the path is a file of the database's own.
Failure printProducer(Connection &sqlca, Printouts::Document document, const ProducerBatch::Key &key,
                      const QString &path);

// What a run over every producer tells while it goes.
struct BatchProgress
{
    // Before the first producer: how many the run rates (-1 when unknown).
    std::function<void(long producers)> started;
    // After each producer.
    std::function<void()> rated;
    // An agreement left out because a row it needs is missing.
    std::function<void(const QString &message)> notPrinted;
};

struct BatchOutcome
{
    Failure failure;
    long printed = 0;
    // Producers that cannot be rated.
    long unrated = 0;
    // Agreements whose producer lacks its agency, company or county row.
    long incomplete = 0;
};

// The agreement of every rated producer into the folder (made when missing),
// one file a producer named SSN_STATE_COUNTY.pdf.
BatchOutcome printAllAgreements(Connection &sqlca, const QString &folder, const BatchProgress &progress = {});

// The file name of a producer's agreement in a batch: letters, digits and '-'
// as they are, every other character of the key as %XX, so no stored value
// can leave the folder or make two producers share a file.
QString agreementFileName(const ProducerBatch::Key &key);

} // namespace Printing
