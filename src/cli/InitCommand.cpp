// tuvary-cli init: creates the tables in a new database, optionally with the
// demo data. It never touches a database that already holds anything.
#include "cli/CliCommand.h"
#include "cli/CliConnection.h"
#include "core/Clock.h"
#include "data/Connection.h"
#include "data/DatabaseSettings.h"
#include "cli/DemoData.h"
#include "cli/DemoRateFile.h"
#include "data/Savepoint.h"
#include "data/Schema.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <memory>

namespace {

const int exitDone = 0;
const int exitDatabaseFailed = 1;
const int exitRefused = 2;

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

// The SQLite file init works on. A file made here is removed again when init
// fails; a file that was empty is emptied again.
class SqliteFile
{
public:
    explicit SqliteFile(const QString &path) : m_path(path) {}

    // Makes sure the file is new or empty and creates it if it is missing.
    // Returns 0, or the exit status after saying why the file cannot be used.
    int prepare()
    {
        if (m_path.isEmpty()) {
            printCliError(QStringLiteral("no database file given: name it with --database or in %1")
                              .arg(DatabaseSettings::configurationPath()));
            return exitRefused;
        }
        const QFileInfo info(m_path);
        if (info.exists()) {
            if (info.isDir()) {
                printCliError(QStringLiteral("%1 is a folder, not a database file").arg(m_path));
                return exitRefused;
            }
            if (info.size() > 0) {
                printCliError(QStringLiteral("%1 already exists and is not empty; init only sets up a new database "
                                             "and left it as it is")
                                  .arg(m_path));
                return exitRefused;
            }
            return exitDone;
        }
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            printCliError(QStringLiteral("cannot create the database file %1: %2").arg(m_path, file.errorString()));
            return exitDatabaseFailed;
        }
        m_created = true;
        return exitDone;
    }

    // Undoes prepare() and whatever was written since; every connection to
    // the file must be closed.
    void discard()
    {
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(m_path + QLatin1String(suffix));
        if (m_created)
            QFile::remove(m_path);
        else
            QFile::resize(m_path, 0);
    }

private:
    QString m_path;
    bool m_created = false;
};

QString databaseError(const Connection &connection)
{
    return databaseErrorLine(connection.dbErrorCode(), connection.dbErrorText());
}

int runInit(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(initDescription));
    const QCommandLineOption helpOption = parser.addHelpOption();
    CliConnection::addOptions(parser);
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("Fill the new tables with demo data."));
    parser.addOption(demoOption);
    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli init")} + arguments)) {
        printCliError(parser.errorText());
        return exitRefused;
    }
    if (parser.isSet(helpOption)) {
        printCommandHelp(parser, QStringLiteral("init"));
        return exitDone;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printCliError(QStringLiteral("init takes no arguments besides its options: %1")
                          .arg(parser.positionalArguments().join(QLatin1Char(' '))));
        return exitRefused;
    }

    auto connection = std::make_unique<Connection>();
    if (!CliConnection::applySettings(parser, *connection))
        return exitDatabaseFailed;
    const QString dbms = connection->DBMS.trimmed();
    const QString database = connection->Database.trimmed();
    const Connection::Engine engine = Connection::engineFor(dbms);
    if (engine == Connection::Engine::Unknown) {
        if (dbms.isEmpty())
            printCliError(QStringLiteral("no DBMS given: use --dbms SQLite or --dbms PostgreSQL, or set DBMS in %1")
                              .arg(DatabaseSettings::configurationPath()));
        else
            printCliError(QStringLiteral("unknown DBMS \"%1\": use SQLite or PostgreSQL").arg(dbms));
        return exitRefused;
    }

    std::unique_ptr<SqliteFile> sqliteFile;
    if (engine == Connection::Engine::SQLite) {
        sqliteFile = std::make_unique<SqliteFile>(database);
        if (const int status = sqliteFile->prepare())
            return status;
    }
    // After a failure: leaves the database as init found it (the tables and
    // rows were never committed; a file init made goes again).
    const auto undo = [&]() {
        if (sqliteFile) {
            connection.reset();
            sqliteFile->discard();
        }
    };

    if (connection->connect() != 0) {
        printCliError(QStringLiteral("cannot connect to the database %1. %2").arg(database, databaseError(*connection)));
        undo();
        return exitDatabaseFailed;
    }
    QStringList existingTables;
    if (!connection->listTables(&existingTables)) {
        printCliError(QStringLiteral("cannot read the database %1. %2").arg(database, databaseError(*connection)));
        return exitDatabaseFailed;
    }
    if (!existingTables.isEmpty()) {
        printCliError(QStringLiteral("the database %1 already has tables (%2 among them); init only sets up a new, "
                                     "empty database and left it as it is")
                          .arg(database, existingTables.first()));
        return exitRefused;
    }

    // The journal mode is a property of the file, chosen once when it is made.
    if (sqliteFile && !connection->useWriteAheadLog()) {
        printCliError(QStringLiteral("cannot set up the database file %1. %2").arg(database, databaseError(*connection)));
        undo();
        return exitDatabaseFailed;
    }

    const bool demo = parser.isSet(demoOption);
    const int lastCropYear = Clock::today().year() - 1;
    // Crop years to try an import on, beside a demo SQLite file; one already there is kept.
    QString demoHistory;
    if (demo && sqliteFile) {
        demoHistory = QFileInfo(database).dir().filePath(QStringLiteral("demo-history.csv"));
        if (QFileInfo::exists(demoHistory))
            demoHistory.clear();
    }
    {
        // The tables and the demo rows are committed together or not at all.
        Savepoint everything(*connection, Savepoint::Access::Write);
        if (!Schema::create(*connection)) {
            printCliError(QStringLiteral("cannot create the tables in %1. %2").arg(database, databaseError(*connection)));
            everything.rollback();
            undo();
            return exitDatabaseFailed;
        }
        if (demo && !DemoData::fill(*connection, lastCropYear)) {
            printCliError(QStringLiteral("cannot fill the demo data into %1. %2; the database was left as it was")
                              .arg(database, databaseError(*connection)));
            everything.rollback();
            undo();
            return exitDatabaseFailed;
        }
        if (!demoHistory.isEmpty()) {
            QSaveFile file(demoHistory);
            if (!file.open(QIODevice::WriteOnly) || file.write(DemoData::historyCsv(lastCropYear)) < 0
                || !file.commit()) {
                printCliError(QStringLiteral("cannot write %1: %2; the database was left as it was")
                                  .arg(demoHistory, file.errorString()));
                everything.rollback();
                undo();
                return exitDatabaseFailed;
            }
        }
        if (!everything.commit()) {
            printCliError(QStringLiteral("cannot commit the new tables in %1. %2; the database was left as it was")
                              .arg(database, databaseError(*connection)));
            if (!demoHistory.isEmpty())
                QFile::remove(demoHistory);
            undo();
            return exitDatabaseFailed;
        }
    }

    if (demo) {
        std::printf("Created the tables in %s with demo data for the crop years %d to %d.\n", qUtf8Printable(database),
                    lastCropYear - 2, lastCropYear);
        DemoRateFile::write(lastCropYear);
        if (!demoHistory.isEmpty())
            std::printf("Wrote %s: crop years to import with \"tuvary-cli import history\" (one line needs "
                        "mending).\n",
                        qUtf8Printable(demoHistory));
    } else
        std::printf("Created the tables in %s.\n", qUtf8Printable(database));
    return exitDone;
}

const CliCommandRegistration registration(
    {"init", "create the tables in a new database (--demo adds demo data)", runInit});

} // namespace
