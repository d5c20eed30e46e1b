// tuvary-cli backup: a consistent copy of a SQLite database into a new file.
#include "cli/CliCommand.h"
#include "cli/CliConnection.h"

#include "data/Connection.h"
#include "services/DatabaseCopy.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

const char backupDescription[] =
    "Copies a SQLite database into the new file OUT.db through SQLite's online backup: the copy holds\n"
    "every row committed when it was taken, also while the program has the database open with unsaved\n"
    "work (that work is not in the copy). OUT.db must not exist; it appears only when complete.\n"
    "A PostgreSQL database is backed up with the server's own tool, pg_dump.\n"
    "\n"
    "A copy left half made by a backup that was killed is removed by the next backup into that folder.\n"
    "\n"
    "Exit status: 0 done; 1 the database failed; 2 a wrong option, OUT.db exists, or the database is no\n"
    "SQLite file; 3 the copy could not be written.";

// Checks the options, then the single argument, and only then touches the database settings, so
// wrong input ends with its own status before a copy is tried.
ExitStatus runBackup(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(backupDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    CliConnection::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("OUT.db"), QStringLiteral("The new file for the copy."));
    // The parser takes the first entry for the program's name, so one is put in front; without it
    // the first real argument would be swallowed. parse reports errors back instead of ending the
    // process.
    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli backup")} + arguments)) {
        printCliError(parser.errorText());
        return ExitStatus::WrongInput;
    }
    // Asked before the arguments are counted, so help works without OUT.db.
    if (parser.isSet(helpOption)) {
        printCommandHelp(parser, QStringLiteral("backup"));
        return ExitStatus::Done;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        printCliError(QStringLiteral("backup takes one argument, the new file for the copy"));
        return ExitStatus::WrongInput;
    }
    const QString target = positional.first();

    Connection sqlca;
    // Only fills in the settings; the connection is handed to the copy without being opened here.
    // The reason for a failure has already been printed.
    if (!CliConnection::applySettings(parser, sqlca))
        return ExitStatus::DatabaseFailed;
    const DatabaseCopy::Outcome outcome = DatabaseCopy::run(sqlca, target);
    if (outcome.failure.failed())
        return reportFailure(outcome.failure);
    std::printf("Copied %s to %s.\n", qUtf8Printable(outcome.database), qUtf8Printable(target));
    return ExitStatus::Done;
}

// Registers the subcommand during static initialization, before main runs. The fourth member is
// left at false, so no GUI application object is asked for.
const CliCommandRegistration registration(
    {"backup", "copy a SQLite database into a new file, also while it is in use", runBackup});

} // namespace
