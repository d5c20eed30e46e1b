// tuvary-cli rate: rates producers without a worksheet and writes the rate
// table (see RateReport) to standard output, or as a sheet into a file.

#include "cli/CliCommand.h"
#include "cli/CliConnection.h"
#include "cli/CliRatingSession.h"

#include "data/Connection.h"
#include "services/RateReport.h"

#include <QCommandLineParser>
#include <QFile>

#include <cstdio>
#include <optional>

namespace {

// Text is the readable record of --explain.
enum class Format { JsonLines, Csv, Xlsx, Text };

// Rates the producers and writes their lines to standard output.
ExitStatus rateProducers(Connection &sqlca, const std::optional<ProducerBatch::Key> &only, Format format,
                         bool explain)
{
    // Through standard output's own buffer, whose failure names the system's reason.
    QFile out;
    // Opening the existing stream does not make QFile its owner, so standard output stays open
    // when out goes away. Unbuffered switches off only QFile's own buffer.
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        printCliError(QStringLiteral("cannot write the output: %1").arg(out.errorString()));
        return ExitStatus::NotWritten;
    }
    // Xlsx has no line format and would end up as JsonLines here; runRate keeps it away by sending
    // it to writeSheet.
    const RateReport::Format lines = format == Format::Text  ? RateReport::Format::Text
                                     : format == Format::Csv ? RateReport::Format::Csv
                                                             : RateReport::Format::JsonLines;
    return reportFailure(RateReport::writeLines(sqlca, only, lines, explain, out).failure);
}

// Sorts out producer, --explain, day, format and output file before connecting, since several of
// them limit each other: --explain needs a single producer and rules out csv and xlsx, and --out
// belongs to xlsx alone. Then either a sheet is written into a file or lines go to standard
// output.
ExitStatus runRate(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Rates producers as a freshly opened worksheet would and writes one line per producer, in key order:\n"
        "ssn_taxid, state_code, county_code, status (no_rows, missing_rates, few_planted, few_nonloss, rated),\n"
        "the figures of the calculation, expire (YYYY-MM-DD) and notices (conditions that left figures empty).\n"
        "Numbers are exact decimal text (JSON numbers in jsonl); an empty figure is null (an empty CSV field).\n"
        "--explain shows every step of one producer's rating instead: the rows each walk took, the county rows\n"
        "each lookup matched and every figure with its formula; as text, or with --format jsonl as the usual\n"
        "line with the steps under \"steps\" (null for a producer without history rows).\n"
        "--format xlsx --out FILE writes one sheet instead: a row per producer, the key columns frozen,\n"
        "every figure a number cell (the nearest double; the exact digits are in jsonl and csv) shown with\n"
        "its places, every column as wide as its values.\n"
        "\n"
        "Exit status: 0 done; 1 the database failed; 2 a wrong option or a missing producer;\n"
        "3 the output could not be written."));
    parser.addHelpOption();
    CliRatingSession::addProducerOptions(parser, QStringLiteral("Rate every producer."));
    parser.addOption({QStringLiteral("today"), QStringLiteral("Rate as on this day instead of today."),
                      QStringLiteral("YYYY-MM-DD")});
    parser.addOption({QStringLiteral("format"), QStringLiteral("jsonl (the default), csv or xlsx."),
                      QStringLiteral("format"), QStringLiteral("jsonl")});
    parser.addOption({QStringLiteral("explain"),
                      QStringLiteral("Show every step of one producer's rating: as readable text, or with --format "
                                     "jsonl as the usual line with the steps under \"steps\".")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("The XLSX file to write."), QStringLiteral("FILE")});
    CliConnection::addOptions(parser);

    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli rate")} + arguments)) {
        printCliError(parser.errorText());
        return ExitStatus::WrongInput;
    }
    // Help is answered ahead of the checks below, so "rate --help" needs no producer options.
    if (parser.isSet(QStringLiteral("help"))) {
        printCommandHelp(parser, QStringLiteral("rate"));
        return ExitStatus::Done;
    }
    // The producer is named by options only, so a bare number typed without --ssn is refused
    // instead of being ignored.
    if (!parser.positionalArguments().isEmpty()) {
        printCliError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
        return ExitStatus::WrongInput;
    }

    std::optional<ProducerBatch::Key> only;
    // Leaves the key empty for --all. It prints its own reason when the options do not fit
    // together, so only the status is returned.
    if (!CliRatingSession::producerChoice(parser, &only))
        return ExitStatus::WrongInput;
    const bool explain = parser.isSet(QStringLiteral("explain"));
    // An empty key means --all, and the steps are shown for one producer at a time.
    if (explain && !only) {
        printCliError(QStringLiteral("--explain shows one producer: name it with --ssn, --state and --county"));
        return ExitStatus::WrongInput;
    }

    QDate today;
    if (!CliRatingSession::todayOption(parser, &today))
        return ExitStatus::WrongInput;

    // The value is jsonl both when the option is absent and when it was typed, so isSet is needed
    // below to tell the two apart.
    const QString formatName = parser.value(QStringLiteral("format"));
    Format format;
    // Has to be tested first: plain --explain means text, yet formatName already holds the default
    // jsonl and would match the next branch. With --explain --format jsonl this test fails and
    // JSON is chosen.
    if (explain && !parser.isSet(QStringLiteral("format"))) {
        format = Format::Text;
    } else if (formatName == QLatin1String("jsonl")) {
        format = Format::JsonLines;
    } else if (formatName == QLatin1String("csv") && !explain) {
        // With --explain, csv and xlsx fail their tests on purpose and drop to the branch that
        // names the formats --explain can write.
        format = Format::Csv;
    } else if (formatName == QLatin1String("xlsx") && !explain) {
        format = Format::Xlsx;
    } else if (explain) {
        // Catches each format name other than jsonl typed with --explain, known or not.
        printCliError(QStringLiteral("--explain writes text, or with --format jsonl JSON, not \"%1\"").arg(formatName));
        return ExitStatus::WrongInput;
    } else {
        printCliError(QStringLiteral("--format must be jsonl, csv or xlsx, not \"%1\"").arg(formatName));
        return ExitStatus::WrongInput;
    }
    const QString out = parser.value(QStringLiteral("out"));
    // True when exactly one of the two holds: xlsx without a file, or a file with another format.
    // So "--format xlsx" alone and "--format csv --out a.csv" are both refused, while xlsx with
    // --out and csv without it pass.
    if ((format == Format::Xlsx) != !out.isEmpty()) {
        printCliError(QStringLiteral("--format xlsx writes to the file named by --out FILE; the other formats "
                                     "write to standard output"));
        return ExitStatus::WrongInput;
    }

    // Opened only now, so none of the refusals above depends on the database.
    Connection sqlca;
    if (const ExitStatus status = CliRatingSession::open(parser, sqlca, today); status != ExitStatus::Done)
        return status;
    // writeSheet takes no explain argument because the choice of format above never lets the two
    // meet.
    if (format == Format::Xlsx)
        return reportFailure(RateReport::writeSheet(sqlca, only, out).failure);
    return rateProducers(sqlca, only, format, explain);
}

// Announces runRate as the rate command.
const CliCommandRegistration registration({"rate", "rate producers from their crop history", runRate});

} // namespace
