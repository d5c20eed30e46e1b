/*
 * Runs a ProducerBatch and prints each rating from inside its callback, while the rating's chain
 * is at hand. A single producer that cannot be printed is a refusal, whereas the run over every
 * producer counts it and goes on. Failures come from two sides, the batch itself and the printing
 * in the callback, and the two failureOf overloads bring both into the same Failure kinds.
 */
#include "services/Printing.h"

#include "data/Connection.h"
#include "data/ProducerKey.h"
#include "rating/RatingChain.h"
#include "services/OwnDatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace {

// A missing row is a refusal because the request cannot be met; a file that failed is an output
// that was not written.
Failure failureOf(const Printouts::Outcome &outcome)
{
    switch (outcome.result) {
    case Printouts::Outcome::Result::Printed:
        return {};
    case Printouts::Outcome::Result::RowMissing:
        return Failure::refused(outcome.message);
    case Printouts::Outcome::Result::FileFailed:
        return Failure::notWritten(outcome.message);
    case Printouts::Outcome::Result::DatabaseFailed:
        break;
    }
    return Failure::databaseFailed(outcome.message);
}

// Why a rated producer's chain is missing or its figures print nothing; empty
// for a producer that can be printed.
QString unprintable(const ProducerBatch::Rating &rating)
{
    if (!rating.chain)
        return QStringLiteral("the producer with %1 has no crop history to rate")
            .arg(describeProducerKey(rating.key, KeyWording::Columns));
    // The text in suggested_rate is what the message gives in parentheses as the reason.
    if (rating.decision.outcome != RatingDisplay::Outcome::Rated)
        return QStringLiteral("the producer with %1 cannot be rated (%2)")
            .arg(describeProducerKey(rating.key, KeyWording::Columns), rating.decision.suggested_rate);
    return {};
}

// Stopped counts as no failure here, since a callback that ends the run has already recorded its
// own reason.
Failure failureOf(ProducerBatch &batch, ProducerBatch::Outcome outcome)
{
    switch (outcome) {
    case ProducerBatch::Outcome::NoSuchProducer:
        return Failure::refused(batch.error() + QStringLiteral("; nothing printed"));
    case ProducerBatch::Outcome::DatabaseFailed:
        return Failure::databaseFailed(batch.error());
    case ProducerBatch::Outcome::Done:
    case ProducerBatch::Outcome::Stopped:
        break;
    }
    return {};
}

QString fileNamePart(const QString &text)
{
    // The dot, underscore and tilde would normally pass unencoded, so they are forced into %XX
    // form. The underscore is the separator between the parts: "a_b" with "c" gives a%5Fb_c, while
    // "a" with "b_c" gives a_b%5Fc.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("-"), QByteArrayLiteral("._~")));
}

} // namespace

QString Printing::agreementFileName(const ProducerBatch::Key &key)
{
    return fileNamePart(key.ssn_taxid) + QLatin1Char('_') + fileNamePart(key.state_code) + QLatin1Char('_')
           + fileNamePart(key.county_code) + QStringLiteral(".pdf");
}

Failure Printing::printProducer(Connection &sqlca, Printouts::Document document, const ProducerBatch::Key &key,
                                const QString &path)
{
    // Holds no failure once the path is accepted; the callback below then overwrites it with the
    // result of the printing.
    Failure printed = refuseDatabaseFile(sqlca, path);
    if (printed.failed())
        return printed;
    ProducerBatch batch(sqlca);
    const ProducerBatch::Outcome outcome = batch.run(key, [&](const ProducerBatch::Rating &rating) {
        if (const QString why = unprintable(rating); !why.isEmpty()) {
            printed = Failure::refused(why + QStringLiteral("; nothing printed"));
            return false;
        }
        // The chain can be dereferenced because unprintable returned an empty text, which it does
        // only when there is one.
        printed = failureOf(Printouts::writePdf(document, sqlca, rating.key, *rating.chain, path));
        return true;
    });
    // A failure of the batch goes before whatever the callback left in printed.
    const Failure batchFailure = failureOf(batch, outcome);
    return batchFailure.failed() ? batchFailure : printed;
}

Printing::BatchOutcome Printing::printAllAgreements(Connection &sqlca, const QString &folder,
                                                    const BatchProgress &progress)
{
    BatchOutcome outcome;
    const QDir directory(folder);
    // The existence test comes first because create_directories also returns false for a folder
    // that is already there. The error code supplies the system's reason for the message.
    if (std::error_code made; !directory.exists() && !std::filesystem::create_directories(
                                                          std::filesystem::path(QFile::encodeName(folder).toStdString()), made)) {
        outcome.failure = Failure::notWritten(QStringLiteral("the folder %1 cannot be made: %2")
                                                  .arg(folder, QString::fromLocal8Bit(made.message().c_str())));
        return outcome;
    }
    ProducerBatch batch(sqlca);
    // Each callback is optional and tested before use, because calling an empty std::function
    // throws.
    if (progress.started)
        progress.started(batch.producerCount());
    const ProducerBatch::Outcome ran = batch.run(std::nullopt, [&](const ProducerBatch::Rating &rating) {
        // Called before the producer is looked at, so progress also advances for those that print
        // nothing.
        if (progress.rated)
            progress.rated();
        if (!unprintable(rating).isEmpty()) {
            ++outcome.unrated;
            return true;
        }
        const Printouts::Outcome result =
            Printouts::writePdf(Printouts::Document::WrittenAgreement, sqlca, rating.key, *rating.chain,
                                directory.filePath(agreementFileName(rating.key)));
        if (result) {
            ++outcome.printed;
            return true;
        }
        // Only this producer's agreement is left out; the run goes on with the next one.
        if (result.result == Printouts::Outcome::Result::RowMissing) {
            if (progress.notPrinted)
                progress.notPrinted(result.message);
            ++outcome.incomplete;
            return true;
        }
        // A file or database failure ends the run, and the counts keep what was done up to then.
        outcome.failure = failureOf(result);
        return false;
    });
    if (const Failure batchFailure = failureOf(batch, ran); batchFailure.failed())
        outcome.failure = batchFailure;
    return outcome;
}
