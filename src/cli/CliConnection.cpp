#include "CliConnection.h"

#include "Connection.h"
#include "DatabaseSettings.h"

#include <QCommandLineParser>

#include <cstdio>

void printCliError(const QString &message)
{
    std::fprintf(stderr, "tuvary-cli: %s\n", qUtf8Printable(message));
}

void CliConnection::addOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("dbms"), QStringLiteral("SQLite or PostgreSQL."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("database"), QStringLiteral("SQLite file or PostgreSQL database name."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("dbparm"), QStringLiteral("Connect options passed to the driver."),
                      QStringLiteral("options")});
}

void CliConnection::applySettings(const QCommandLineParser &parser, Connection &connection)
{
    DatabaseSettings settings = DatabaseSettings::fromFile(DatabaseSettings::configurationPath());
    if (parser.isSet(QStringLiteral("dbms")))
        settings.dbms = parser.value(QStringLiteral("dbms"));
    if (parser.isSet(QStringLiteral("database")))
        settings.database = parser.value(QStringLiteral("database"));
    if (parser.isSet(QStringLiteral("dbparm")))
        settings.dbParm = parser.value(QStringLiteral("dbparm"));
    settings.applyTo(connection);
}

bool CliConnection::connect(const QCommandLineParser &parser, Connection &connection)
{
    applySettings(parser, connection);
    if (connection.connect() == 0)
        return true;
    printCliError(QStringLiteral("cannot connect to the database. DB Error Code: %1 DB Error Message: %2")
                      .arg(connection.dbErrorCode(), connection.dbErrorText().simplified()));
    return false;
}
