/*
 * Turns the shared command-line options into connection settings and, for commands that need it,
 * an open connection. connect builds on applySettings, which alone decides between the options and
 * the configuration file. Failures are printed on stderr here, so callers need only pass on a
 * status.
 */
#include "cli/CliConnection.h"

#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "services/OwnDatabaseFile.h"

#include <QCommandLineParser>

#include <cstdio>

void printCliError(const QString &message)
{
    std::fprintf(stderr, "tuvary-cli: %s\n", qUtf8Printable(message));
}

void CliConnection::addOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("dbms"), QStringLiteral("SQLite or PostgreSQL."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("database"),
                      QStringLiteral("SQLite file or PostgreSQL database name; without --dbms a SQLite file."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("dbparm"), QStringLiteral("Connect options passed to the driver."),
                      QStringLiteral("options")});
}

bool CliConnection::applySettings(const QCommandLineParser &parser, Connection &connection)
{
    const bool dbmsGiven = parser.isSet(QStringLiteral("dbms"));
    const bool databaseGiven = parser.isSet(QStringLiteral("database"));
    // A database given alone is taken as a SQLite file and returns before the configuration file
    // is read, so a broken file cannot get in the way.
    if (databaseGiven && !dbmsGiven) {
        DatabaseSettings{QStringLiteral("SQLite"), parser.value(QStringLiteral("database")),
                         parser.value(QStringLiteral("dbparm")), QString()}
            .applyTo(connection);
        return true;
    }
    DatabaseSettings settings = DatabaseSettings::fromFile(DatabaseSettings::configurationPath());
    // A problem with the file matters only if something is still needed from it. With both --dbms
    // and --database given it is passed over; with --dbms alone it ends the command.
    if (!settings.problem.isEmpty() && !(dbmsGiven && databaseGiven)) {
        printCliError(settings.problem
                      + QStringLiteral(" Name the database with --database (and --dbms PostgreSQL for a server), "
                                       "or write the file: scripts/run makes one."));
        return false;
    }
    // Each option replaces just its own value: --dbparm alone keeps the file's dbms and database.
    if (dbmsGiven)
        settings.dbms = parser.value(QStringLiteral("dbms"));
    if (parser.isSet(QStringLiteral("database")))
        settings.database = parser.value(QStringLiteral("database"));
    if (parser.isSet(QStringLiteral("dbparm")))
        settings.dbParm = parser.value(QStringLiteral("dbparm"));
    settings.applyTo(connection);
    return true;
}

bool CliConnection::connect(const QCommandLineParser &parser, Connection &connection)
{
    if (!applySettings(parser, connection))
        return false;
    // Zero means connected.
    if (connection.connect() == 0)
        return true;
    printCliError(QStringLiteral("cannot connect to the database. ")
                  + databaseErrorLine(connection.dbErrorCode(), connection.dbErrorText()));
    return false;
}

bool CliConnection::refuseDatabaseFile(const Connection &connection, const QString &path)
{
    // The leading colons pick the global function of the same name, not this one. Any status but
    // Done counts as refused.
    return reportFailure(::refuseDatabaseFile(connection, path)) != ExitStatus::Done;
}
