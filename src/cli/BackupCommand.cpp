// tuvary-cli backup: a consistent copy of a SQLite database into a new file.
#include "cli/CliCommand.h"
#include "cli/CliConnection.h"

#include "data/Connection.h"
#include "exchange/DatabaseBackup.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

const int exitDone = 0;
const int exitDatabaseFailed = 1;
const int exitRefused = 2;
const int exitNotWritten = 3;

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

int runBackup(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(backupDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    CliConnection::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("OUT.db"), QStringLiteral("The new file for the copy."));
    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli backup")} + arguments)) {
        printCliError(parser.errorText());
        return exitRefused;
    }
    if (parser.isSet(helpOption)) {
        printCommandHelp(parser, QStringLiteral("backup"));
        return exitDone;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        printCliError(QStringLiteral("backup takes one argument, the new file for the copy"));
        return exitRefused;
    }
    const QString target = positional.first();

    Connection sqlca;
    // The copy only reads the database.
    sqlca.setAccess(Connection::Access::ReadOnly);
    if (!CliConnection::applySettings(parser, sqlca))
        return exitDatabaseFailed;
    if (Connection::engineFor(sqlca.DBMS) == Connection::Engine::PostgreSQL) {
        printCliError(QStringLiteral("backup copies SQLite databases; back up the PostgreSQL database %1 with "
                                     "pg_dump, e.g. pg_dump --format=custom --file=tuvary.dump %1")
                          .arg(sqlca.Database.trimmed()));
        return exitRefused;
    }
    if (sqlca.connect() != 0) {
        printCliError(QStringLiteral("cannot connect to the database. ")
                      + databaseErrorLine(sqlca.dbErrorCode(), sqlca.dbErrorText()));
        return exitDatabaseFailed;
    }
    if (CliConnection::refuseDatabaseFile(sqlca, target))
        return exitRefused;
    DatabaseBackup backup(sqlca);
    switch (backup.copyTo(target)) {
    case DatabaseBackup::Result::Done:
        std::printf("Copied %s to %s.\n", qUtf8Printable(sqlca.Database.trimmed()), qUtf8Printable(target));
        return exitDone;
    case DatabaseBackup::Result::TargetExists:
        printCliError(backup.error());
        return exitRefused;
    case DatabaseBackup::Result::WriteFailed:
        printCliError(backup.error());
        return exitNotWritten;
    case DatabaseBackup::Result::Failed:
        break;
    }
    printCliError(backup.error());
    return exitDatabaseFailed;
}

const CliCommandRegistration registration(
    {"backup", "copy a SQLite database into a new file, also while it is in use", runBackup});

} // namespace
