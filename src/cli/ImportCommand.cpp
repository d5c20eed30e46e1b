// tuvary-cli import: takes producers or crop histories from a CSV file, all
// lines or none, each value checked as the worksheet checks what is typed.
#include "cli/CliCommand.h"
#include "cli/CliConnection.h"

#include "data/Connection.h"
#include "services/FileImport.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

// The limit of 100 named lines is spelled out here, while printProblems counts with
// CsvImport::reportedBadLines; a change to one needs the other.
const char importDescription[] =
    "Takes the rows of a CSV file into the producers (producer_info) or the crop histories (farm_info).\n"
    "The first line names the table's columns, in any order and any case; fields are separated by commas\n"
    "or semicolons and may be quoted; the file is UTF-8, with or without a byte-order mark, unless\n"
    "--encoding names another. Each value is checked as if typed into the worksheet: the column's type\n"
    "and width in characters, its decimal places (rounded half away from zero), its rule (no negative\n"
    "liability) and its edit mask. An empty crop_code is \"041\". Codes a spreadsheet saved as numbers get\n"
    "their leading zeros back (state 2 digits, county and crop 3, a zip code of 3 or 4 digits 5); in a file\n"
    "separated by semicolons a number may have a decimal comma (1234,56), never thousands separators.\n"
    "A producer's state and county must be a county of st_cnty, its mailing state one of state_abbrev and\n"
    "its agency, when given, one of agency_db. A history row needs its producer in producer_info; a row\n"
    "whose key is taken is refused unless --replace is given. Nothing is written unless every line is\n"
    "good; otherwise each bad line is named (the first 100).\n"
    "\n"
    "Exit status: 0 done; 1 the database failed; 2 a wrong option, or a file that cannot be read or has\n"
    "bad lines.";

// Quotes a value for a message and writes carriage returns and line feeds as \r and \n, so a field
// with a line break inside still takes one line of the report. Quotes and backslashes in the value
// stay as they are, so the result is for reading, not for parsing back.
QString shown(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Each bad line the report names, below the failure's own line.
void printProblems(const ImportReport &report)
{
    for (const ImportProblem &problem : report.problems) {
        QString where = QStringLiteral("line %1").arg(problem.line);
        if (!problem.column.isEmpty())
            where += QStringLiteral(", ") + problem.column + QLatin1Char(' ') + shown(problem.value);
        std::fprintf(stderr, "  %s: %s\n", qUtf8Printable(where), qUtf8Printable(problem.reason));
    }
    // badLines goes on counting past the lines that are named: with a limit of 100 and 130 bad
    // lines, the report ends with 30 more.
    if (report.badLines > CsvImport::reportedBadLines)
        std::fprintf(stderr, "  and %ld more bad lines\n", report.badLines - CsvImport::reportedBadLines);
}

// Settles table, file and encoding from the arguments before it connects, then leaves reading,
// checking and writing to FileImport::run. What is left here is to turn the outcome into messages
// and a status: errors and bad lines go to standard error, the counts to standard output.
ExitStatus runImport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(importDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption replaceOption(QStringLiteral("replace"), QStringLiteral("Replace rows whose key exists."));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"),
                                          QStringLiteral("Check every line and report, writing nothing."));
    const QCommandLineOption encodingOption(
        QStringLiteral("encoding"),
        QStringLiteral("The file's encoding: utf-8 (the default), windows-1252 or latin1."), QStringLiteral("name"),
        QStringLiteral("utf-8"));
    parser.addOption(replaceOption);
    parser.addOption(dryRunOption);
    parser.addOption(encodingOption);
    CliConnection::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("table"), QStringLiteral("producers or history"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The CSV file."));
    // Errors and --help are handled below because parse(), unlike process(), never ends the
    // program. A wrong option is reported even if --help stands beside it.
    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli import")} + arguments)) {
        printCliError(parser.errorText());
        return ExitStatus::WrongInput;
    }
    if (parser.isSet(helpOption)) {
        printCommandHelp(parser, QStringLiteral("import"));
        return ExitStatus::Done;
    }
    const QStringList positional = parser.positionalArguments();
    // Both arguments are required and their order is fixed: the table first, then the file.
    if (positional.size() != 2) {
        printCliError(QStringLiteral("import takes the table (producers or history) and the CSV file"));
        return ExitStatus::WrongInput;
    }
    const std::optional<ExchangeTable> table = ExchangeTable::byName(positional.at(0));
    if (!table) {
        printCliError(QStringLiteral("import takes producers or history, not \"%1\"").arg(positional.at(0)));
        return ExitStatus::WrongInput;
    }
    const QString file = positional.at(1);
    // Without --encoding the parser hands over the default utf-8, so no separate case for an
    // absent option is needed.
    const std::optional<TextEncoding> encoding = textEncodingNamed(parser.value(encodingOption));
    if (!encoding) {
        printCliError(QStringLiteral("--encoding must be utf-8, windows-1252 or latin1, not \"%1\"")
                          .arg(parser.value(encodingOption)));
        return ExitStatus::WrongInput;
    }

    Connection sqlca;
    if (!CliConnection::connect(parser, sqlca))
        return ExitStatus::DatabaseFailed;
    // The braces fill the options by position: replace, dry run, encoding. The first two are both
    // bool, so swapping them would still compile and turn a dry run into a replacing import.
    const FileImport::Outcome outcome =
        FileImport::run(sqlca, *table, file, {parser.isSet(replaceOption), parser.isSet(dryRunOption), *encoding});
    const ImportReport &report = outcome.report;
    // Not reportFailure, because the bad lines have to follow the failure's message before the
    // status is returned. For a failure without any named problem, printProblems adds nothing
    // unless badLines exceeds the limit.
    if (outcome.failure.failed()) {
        printCliError(outcome.failure.message);
        printProblems(report);
        return exitStatusOf(outcome.failure);
    }
    // Both branches print the same two counters; after a dry run they say what an import would do,
    // so the wording must not claim that rows were written.
    if (parser.isSet(dryRunOption))
        std::printf("Checked %s against %s: %ld rows would be inserted, %ld replaced; nothing was written "
                    "(--dry-run).\n",
                    qUtf8Printable(file), qUtf8Printable(table->table()), report.inserted, report.replaced);
    else
        std::printf("Imported %s into %s: %ld rows inserted, %ld replaced.\n", qUtf8Printable(file),
                    qUtf8Printable(table->table()), report.inserted, report.replaced);
    return ExitStatus::Done;
}

// Makes runImport known under the name import, with the summary that goes with it.
const CliCommandRegistration registration(
    {"import", "take producers or crop histories from a CSV file (all lines or none)", runImport});

} // namespace
