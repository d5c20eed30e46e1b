// tuvary-cli export: hands the producers or the crop histories out as a file
// that import takes back.
#include "cli/CliCommand.h"
#include "cli/CliConnection.h"

#include "data/Connection.h"
#include "services/FileExport.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

// Plain ASCII, as it goes through fromLatin1. The exit statuses listed at the end repeat the
// values of ExitStatus and have to change with them.
const char exportDescription[] =
    "Writes the producers (producer_info) or the crop histories (farm_info) to a file that import takes\n"
    "back: a header line of the column names, then one line per row in key order, each value as stored\n"
    "(decimals with their places, an empty field for no value). CSV is UTF-8 with a byte-order mark,\n"
    "comma-separated, CRLF line ends. XLSX holds one sheet, numbers as number cells shown with their\n"
    "places, every column as wide as its values. The file is written beside FILE and renamed when\n"
    "complete, so a failure leaves FILE as it was.\n"
    "\n"
    "Exit status: 0 done; 1 the database failed; 2 a wrong option; 3 the file could not be written.";

// Checks the options one after another, returning WrongInput at the first bad one, then connects,
// lets FileExport write the file and reports the result. All option checks come before the
// connection, so a mistyped command gets status 2 even when the database cannot be reached.
ExitStatus runExport(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(exportDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption formatOption(QStringLiteral("format"), QStringLiteral("csv (the default) or xlsx."),
                                          QStringLiteral("format"), QStringLiteral("csv"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The file to write."),
                                       QStringLiteral("FILE"));
    parser.addOption(formatOption);
    parser.addOption(outOption);
    CliConnection::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("table"), QStringLiteral("producers or history"));
    // parse() rather than process(), which would exit the program by itself on an error or on
    // --help. The parser skips the first list element as the program name, hence the text put
    // before the arguments.
    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli export")} + arguments)) {
        printCliError(parser.errorText());
        return ExitStatus::WrongInput;
    }
    // Comes before the checks of the table and --out, so --help works without them.
    if (parser.isSet(helpOption)) {
        printCommandHelp(parser, QStringLiteral("export"));
        return ExitStatus::Done;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        printCliError(QStringLiteral("export takes the table: producers or history"));
        return ExitStatus::WrongInput;
    }
    const std::optional<ExchangeTable> table = ExchangeTable::byName(positional.first());
    if (!table) {
        printCliError(QStringLiteral("export takes producers or history, not \"%1\"").arg(positional.first()));
        return ExitStatus::WrongInput;
    }
    // Gives csv when the option is absent. The comparison is case-sensitive: "CSV" is refused.
    const QString formatName = parser.value(formatOption);
    TableExport::Format format;
    if (formatName == QLatin1String("csv")) {
        format = TableExport::Format::Csv;
    } else if (formatName == QLatin1String("xlsx")) {
        format = TableExport::Format::Xlsx;
    } else {
        printCliError(QStringLiteral("--format must be csv or xlsx, not \"%1\"").arg(formatName));
        return ExitStatus::WrongInput;
    }
    const QString out = parser.value(outOption);
    // Empty both when --out is absent and when it is given an empty value, so one test covers the
    // two.
    if (out.isEmpty()) {
        printCliError(QStringLiteral("name the file to write with --out FILE"));
        return ExitStatus::WrongInput;
    }

    Connection sqlca;
    // An export only reads.
    sqlca.setAccess(Connection::Access::ReadOnly);
    if (!CliConnection::connect(parser, sqlca))
        return ExitStatus::DatabaseFailed;
    const FileExport::Outcome outcome = FileExport::run(sqlca, *table, out, format);
    if (outcome.failure.failed())
        return reportFailure(outcome.failure);
    // A warning only: the file has been written by now and the status stays Done, so a script has
    // to watch standard error to learn of values left empty.
    if (!outcome.unreadableValues.isEmpty())
        printCliError(QStringLiteral("these stored values of %1 are no numbers and were written empty: %2")
                          .arg(table->table(), outcome.unreadableValues.join(QStringLiteral(", "))));
    std::printf("Exported %ld rows of %s to %s.\n", outcome.rows, qUtf8Printable(table->table()),
                qUtf8Printable(out));
    return ExitStatus::Done;
}

// Ties the command's name and its one-line summary to runExport, which nothing else here calls.
const CliCommandRegistration registration(
    {"export", "write the producers or crop histories to a CSV or XLSX file", runExport});

} // namespace
