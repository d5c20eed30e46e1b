// tuvary-cli load-rates: the yearly rate load without the loader window.
#include "cli/CliCommand.h"
#include "cli/CliConnection.h"
#include "data/Connection.h"
#include "reference/RateFile.h"
#include "reference/RateLoad.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

// Status 1 also covers a load that went through but whose crop years could not be read back, so it
// does not prove that the table is unchanged.
const char loadRatesDescription[] =
    "Replaces the oldest crop year of the county rate table by the rates of a delivered rate file, a dBase\n"
    "table (dBase III or IV) whose ten fields are taken by position, whatever their names: state code,\n"
    "county code, year, type code, practice code, coverage, rate span, low APH, high APH and rate.\n"
    "Without FILE it loads currates.dbf of the program folder, as Load New Rates does.\n"
    "\n"
    "The load is all or nothing and is committed at once. A file that cannot be read, a value that does not\n"
    "fit its column (named by record and field) or a rate whose key the table already holds leaves the rate\n"
    "table as it was.\n"
    "\n"
    "Exit status: 0 done; 1 the database failed (cannot be reached, written or committed, or the new crop\n"
    "years cannot be read back);\n"
    "2 a wrong option, or a rate file that cannot be loaded.";

// A missing year becomes the word none, so the closing line can be printed whether or not the
// calendar has both years.
QString yearText(const std::optional<std::int16_t> &year)
{
    return year ? QString::number(*year) : QStringLiteral("none");
}

// Takes at most one file, connects, loads it and prints what was deleted and inserted. The
// connection comes before the check of the path because that check compares it with the connected
// database.
ExitStatus runLoadRates(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(loadRatesDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    // The third argument is the form shown in the usage line; the brackets mark the file as
    // optional.
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The rate file (.dbf)."), QStringLiteral("[FILE]"));
    CliConnection::addOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli load-rates")} + arguments)) {
        printCliError(parser.errorText());
        return ExitStatus::WrongInput;
    }
    if (parser.isSet(helpOption)) {
        printCommandHelp(parser, QStringLiteral("load-rates"));
        return ExitStatus::Done;
    }
    const QStringList files = parser.positionalArguments();
    // The file names are put in by the last arg(), so a percent sign within one is not taken for a
    // placeholder.
    if (files.size() > 1) {
        printCliError(QStringLiteral("load-rates takes one rate file, not %1: %2")
                          .arg(files.size())
                          .arg(files.join(QLatin1Char(' '))));
        return ExitStatus::WrongInput;
    }
    const QString path = files.isEmpty() ? RateFile::defaultPath() : files.first();

    Connection sqlca;
    if (!CliConnection::connect(parser, sqlca))
        return ExitStatus::DatabaseFailed;
    // Must come before the load, so that a file belonging to the database is never opened as a
    // rate file.
    if (CliConnection::refuseDatabaseFile(sqlca, path))
        return ExitStatus::WrongInput;
    const RateLoadResult result = RateLoad(sqlca).run(path);
    if (!result.succeeded) {
        printCliError(result.message);
        // The loader tells a failing database from a file it cannot take; the first gives status
        // 1, the second 2.
        return result.databaseFailed ? ExitStatus::DatabaseFailed : ExitStatus::WrongInput;
    }

    std::printf("%s\n", RateLoadText::updatedText);
    // No deleted year means that there was no oldest crop year to replace, not that the deletion
    // failed.
    if (result.deletedYear)
        std::printf("Deleted %lld rows of the crop year %d.\n", result.deletedRows, int(*result.deletedYear));
    else
        std::printf("Deleted no rows: the rate table was empty.\n");
    std::printf("Inserted %lld rows from %s.\n", result.insertedRows, qUtf8Printable(path));
    // The rates are loaded at this point and the counts above already say so. Only the reading of
    // the new crop years failed, so a caller that sees status 1 should not simply run the load
    // again.
    if (!result.calendarError.isEmpty()) {
        printCliError(result.calendarError);
        return ExitStatus::DatabaseFailed;
    }
    std::printf("Oldest crop year %s, newest crop year %s.\n", qUtf8Printable(yearText(result.oldestYear)),
                qUtf8Printable(yearText(result.newestYear)));
    return ExitStatus::Done;
}

// Links the name load-rates to runLoadRates.
const CliCommandRegistration registration(
    {"load-rates", "replace the oldest crop year of the rate table by a rate file", runLoadRates});

} // namespace
