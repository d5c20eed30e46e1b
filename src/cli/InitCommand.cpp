// tuvary-cli init: creates the tables in a new database, optionally with the
// demo data. It never touches a database that already holds anything.
#include "cli/CliCommand.h"
#include "cli/CliConnection.h"
#include "data/Connection.h"
#include "services/DatabaseInit.h"

#include <QCommandLineParser>

#include <cstdio>
#include <memory>

namespace {

// Lists no status 3: a demo rate file that cannot be written is reported, but does not change the
// status of init.
const char initDescription[] =
    "Creates the Tuvary tables in a new database; with --demo it also fills them with demo data: every\n"
    "state and county, one company, two agencies, county rates for the three crop years ending last\n"
    "year and twenty producers with their crop histories.\n"
    "\n"
    "The database must be new: a SQLite file that does not exist yet (init creates it) or is empty, or\n"
    "an existing PostgreSQL database without any table. Anything else is refused and left as it is.\n"
    "If init fails, it leaves the database as it found it.\n"
    "\n"
    "Exit status: 0 done; 1 the database failed (cannot be created, reached or filled);\n"
    "2 a wrong option, or the database is not new.";

// Says what became of the demo rate file.
void tellRateFile(const DemoRateFile::Outcome &rateFile, int lastCropYear)
{
    // Written and Kept print to standard output and return; Failed leaves the switch for the error
    // message below it. The rates are for the year after the demo data: with 2024 as the last crop
    // year, the message names 2025.
    switch (rateFile.result) {
    case DemoRateFile::Outcome::Result::Written:
        std::printf("Wrote the demo rate file %s with the rates of the crop year %d; load it with File > Load New "
                    "Rates or tuvary-cli load-rates.\n",
                    qUtf8Printable(rateFile.path), lastCropYear + 1);
        return;
    case DemoRateFile::Outcome::Result::Kept:
        std::printf("Kept the rate file %s that was there; no demo rate file was written.\n",
                    qUtf8Printable(rateFile.path));
        return;
    case DemoRateFile::Outcome::Result::Failed:
        break;
    }
    printCliError(QStringLiteral("the demo rate file was not written: %1").arg(rateFile.error));
}

// Configures a connection from the options and passes it to DatabaseInit::run, which does the
// whole creation. The messages afterwards depend on --demo: without it only the tables are
// reported, with it also the crop years, the rate file and the history file.
ExitStatus runInit(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(initDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    CliConnection::addOptions(parser);
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Fill the new tables with demo data."));
    parser.addOption(demoOption);
    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli init")} + arguments)) {
        printCliError(parser.errorText());
        return ExitStatus::WrongInput;
    }
    if (parser.isSet(helpOption)) {
        printCommandHelp(parser, QStringLiteral("init"));
        return ExitStatus::Done;
    }
    // Stray words are refused rather than ignored, so that "init demo", typed for "init --demo",
    // does not quietly create a database without the demo data.
    if (!parser.positionalArguments().isEmpty()) {
        printCliError(QStringLiteral("init takes no arguments besides its options: %1")
                          .arg(parser.positionalArguments().join(QLatin1Char(' '))));
        return ExitStatus::WrongInput;
    }

    // On the heap because ownership moves into DatabaseInit::run; the pointer is empty afterwards
    // and must not be used again. Only the settings are applied here, not CliConnection::connect
    // as in the other commands, since the database may not exist yet.
    auto connection = std::make_unique<Connection>();
    if (!CliConnection::applySettings(parser, *connection))
        return ExitStatus::DatabaseFailed;
    const bool demo = parser.isSet(demoOption);
    const DatabaseInit::Outcome outcome = DatabaseInit::run(std::move(connection), demo);
    if (outcome.failure.failed())
        return reportFailure(outcome.failure);
    if (!demo) {
        std::printf("Created the tables in %s.\n", qUtf8Printable(outcome.database));
        return ExitStatus::Done;
    }
    std::printf("Created the tables in %s with demo data for the crop years %d to %d.\n",
                qUtf8Printable(outcome.database), outcome.firstCropYear, outcome.lastCropYear);
    // By this point the database is complete, so a failed rate file is only told and the command
    // still returns Done.
    tellRateFile(outcome.rateFile, outcome.lastCropYear);
    // An empty path means that there is no history file to tell about.
    if (!outcome.demoHistory.isEmpty())
        std::printf("Wrote %s: crop years to import with \"tuvary-cli import history\" (one line needs "
                    "mending).\n",
                    qUtf8Printable(outcome.demoHistory));
    return ExitStatus::Done;
}

// Registers runInit as the handler of the init command.
const CliCommandRegistration registration(
    {"init", "create the tables in a new database (--demo adds demo data)", runInit});

} // namespace
