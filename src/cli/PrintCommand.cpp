// tuvary-cli print: renders a producer's worksheet printout or written
// agreement into a PDF file after a fresh recalculation, as a worksheet that
// has just been opened would print it; or the agreements of every rated
// producer into a folder, through the same batch reader and rating loop as
// tuvary-cli rate.

#include "cli/CliCommand.h"
#include "cli/CliConnection.h"
#include "cli/CliRatingSession.h"

#include "data/Connection.h"
#include "print/Printouts.h"
#include "rating/ProducerBatch.h"
#include "rating/RatingChain.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

int exitStatusOf(Printouts::Outcome::Result result)
{
    switch (result) {
    case Printouts::Outcome::Result::Printed:
        return 0;
    case Printouts::Outcome::Result::RowMissing:
        return 2;
    case Printouts::Outcome::Result::FileFailed:
        return 3;
    case Printouts::Outcome::Result::DatabaseFailed:
        break;
    }
    return 1;
}

// Why a rated producer's chain is missing or its figures print nothing; empty
// for a producer that can be printed.
QString unprintable(const ProducerBatch::Rating &rating)
{
    if (!rating.chain)
        return QStringLiteral("the producer with %1 has no crop history to rate")
            .arg(describeProducerKey(rating.key, KeyWording::Columns));
    if (rating.decision.outcome != RatingDisplay::Outcome::Rated)
        return QStringLiteral("the producer with %1 cannot be rated (%2)")
            .arg(describeProducerKey(rating.key, KeyWording::Columns), rating.decision.suggested_rate);
    return {};
}

int exitStatusOf(ProducerBatch &batch, ProducerBatch::Outcome outcome)
{
    switch (outcome) {
    case ProducerBatch::Outcome::NoSuchProducer:
        printCliError(batch.error() + QStringLiteral("; nothing printed"));
        return 2;
    case ProducerBatch::Outcome::DatabaseFailed:
        printCliError(batch.error());
        return 1;
    case ProducerBatch::Outcome::Done:
    case ProducerBatch::Outcome::Stopped:
        break;
    }
    return 0;
}

// Rates the one producer and prints the document. Returns the exit status.
int printProducer(Connection &sqlca, Printouts::Document document, const ProducerBatch::Key &key,
                  const QString &out)
{
    int status = 0;
    ProducerBatch batch(sqlca);
    const ProducerBatch::Outcome outcome = batch.run(key, [&](const ProducerBatch::Rating &rating) {
        if (const QString why = unprintable(rating); !why.isEmpty()) {
            printCliError(why + QStringLiteral("; nothing printed"));
            status = 2;
            return false;
        }
        const Printouts::Outcome printed = Printouts::writePdf(document, sqlca, rating.key, *rating.chain, out);
        if (!printed) {
            printCliError(printed.message);
            status = exitStatusOf(printed.result);
        }
        return true;
    });
    const int batchStatus = exitStatusOf(batch, outcome);
    return batchStatus != 0 ? batchStatus : status;
}

// A key part in a file name: letters, digits and '-' as they are, every other
// character as %XX, so no stored value can leave the folder or make two
// producers share a file.
QString fileNamePart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("-"), QByteArrayLiteral("._~")));
}

// Shows how far a long run has come on standard error, when that is a terminal.
class Progress
{
public:
    explicit Progress(long total) : m_shown(total > 0 && isatty(fileno(stderr))), m_total(total) {}
    ~Progress() { finish(); }

    // Ends the progress line, so what follows starts on a line of its own.
    void finish()
    {
        if (m_shown && m_drawn)
            std::fputc('\n', stderr);
        m_drawn = false;
    }

    void step()
    {
        ++m_done;
        if (!m_shown || (m_done % 50 != 0 && m_done != m_total))
            return;
        std::fprintf(stderr, "\rprinting agreements: %ld of %ld producers", m_done, m_total);
        m_drawn = true;
    }

    // A line of its own on standard error, above the progress line.
    void note(const QString &message)
    {
        if (m_shown && m_drawn)
            std::fputs("\r\033[K", stderr);
        printCliError(message);
    }

private:
    bool m_shown;
    bool m_drawn = false;
    long m_total;
    long m_done = 0;
};

// Rates every producer and writes the agreement of each rated one into the
// folder. Returns the exit status.
int printAllAgreements(Connection &sqlca, const QString &folder)
{
    const QDir directory(folder);
    if (std::error_code made; !directory.exists() && !std::filesystem::create_directories(
                                                          std::filesystem::path(QFile::encodeName(folder).toStdString()), made)) {
        printCliError(QStringLiteral("the folder %1 cannot be made: %2")
                          .arg(folder, QString::fromLocal8Bit(made.message().c_str())));
        return 3;
    }
    ProducerBatch batch(sqlca);
    Progress progress(batch.producerCount());
    long printed = 0;
    long unrated = 0;
    long incomplete = 0;
    int status = 0;
    const ProducerBatch::Outcome outcome = batch.run(std::nullopt, [&](const ProducerBatch::Rating &rating) {
        progress.step();
        if (!unprintable(rating).isEmpty()) {
            ++unrated;
            return true;
        }
        const QString name = fileNamePart(rating.key.ssn_taxid) + QLatin1Char('_') + fileNamePart(rating.key.state_code)
                             + QLatin1Char('_') + fileNamePart(rating.key.county_code) + QStringLiteral(".pdf");
        const Printouts::Outcome result = Printouts::writePdf(Printouts::Document::WrittenAgreement, sqlca, rating.key,
                                                              *rating.chain, directory.filePath(name));
        if (result) {
            ++printed;
            return true;
        }
        progress.note(result.message);
        if (result.result == Printouts::Outcome::Result::RowMissing) {
            ++incomplete;
            return true;
        }
        status = exitStatusOf(result.result);
        return false;
    });
    progress.finish();
    const int batchStatus = exitStatusOf(batch, outcome);
    if (batchStatus != 0 || status != 0)
        return batchStatus != 0 ? batchStatus : status;
    std::printf("%ld written agreements in %s; not printed: %ld producers that cannot be rated, %ld without their "
                "agency, company or county row\n",
                printed, qUtf8Printable(folder), unrated, incomplete);
    return std::fflush(stdout) == 0 ? 0 : 3;
}

int runPrint(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints a producer's worksheet or written agreement into a PDF file, after rating the producer as a\n"
        "freshly opened worksheet would. Nothing is printed for a producer that cannot be rated, nor an\n"
        "agreement for a producer whose agency, company or county row is missing. A file appears only\n"
        "when complete.\n"
        "\n"
        "agreement --all --out FOLDER writes the agreement of every rated producer into the folder, one file\n"
        "a producer named SSN_STATE_COUNTY.pdf (characters other than letters, digits and '-' as %XX), and\n"
        "then one line with the counts; each agreement that could not be printed is named on stderr.\n"
        "\n"
        "Exit status: 0 printed; 1 the database failed; 2 a wrong option, a missing producer, or a\n"
        "producer that cannot be printed; 3 a file could not be written."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("worksheet or agreement."));
    CliRatingSession::addProducerOptions(parser, QStringLiteral("Print the agreement of every rated producer."));
    parser.addOption({QStringLiteral("out"), QStringLiteral("The PDF file to write (with --all, the folder)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("today"), QStringLiteral("Rate and print as on this day instead of today."),
                      QStringLiteral("YYYY-MM-DD")});
    CliConnection::addOptions(parser);

    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli print")} + arguments)) {
        printCliError(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printCommandHelp(parser, QStringLiteral("print worksheet|agreement"));
        return 0;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        printCliError(QStringLiteral("name the document to print: worksheet or agreement"));
        return 2;
    }
    if (positional.size() > 1) {
        printCliError(QStringLiteral("unexpected argument \"%1\"").arg(positional.at(1)));
        return 2;
    }
    Printouts::Document document;
    if (positional.first() == QLatin1String("worksheet")) {
        document = Printouts::Document::Worksheet;
    } else if (positional.first() == QLatin1String("agreement")) {
        document = Printouts::Document::WrittenAgreement;
    } else {
        printCliError(
            QStringLiteral("the document must be worksheet or agreement, not \"%1\"").arg(positional.first()));
        return 2;
    }

    std::optional<ProducerBatch::Key> only;
    if (!CliRatingSession::producerChoice(parser, &only))
        return 2;
    const bool all = !only;
    if (all && document != Printouts::Document::WrittenAgreement) {
        printCliError(QStringLiteral("--all prints written agreements only: use print agreement --all"));
        return 2;
    }
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty()) {
        printCliError(all ? QStringLiteral("name the folder to write into with --out")
                          : QStringLiteral("name the PDF file to write with --out"));
        return 2;
    }
    if (all && QFileInfo::exists(out) && !QFileInfo(out).isDir()) {
        printCliError(QStringLiteral("--out %1 is a file; --all writes into a folder").arg(out));
        return 2;
    }

    QDate today;
    if (!CliRatingSession::todayOption(parser, &today))
        return 2;

    Connection sqlca;
    if (const int status = CliRatingSession::open(parser, sqlca, today))
        return status;
    if (!all && CliConnection::refuseDatabaseFile(sqlca, out))
        return 2;
    return all ? printAllAgreements(sqlca, out) : printProducer(sqlca, document, *only, out);
}

const CliCommandRegistration registration({"print", "print a producer's worksheet or written agreement to PDF",
                                           runPrint, true});

} // namespace
