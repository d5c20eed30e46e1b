#include "services/DatabaseInit.h"

#include "core/Clock.h"
#include "data/Connection.h"
#include "data/DatabaseErrorLine.h"
#include "data/DatabaseSettings.h"
#include "data/Savepoint.h"
#include "data/Schema.h"
#include "services/DemoData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The SQLite file init works on. A file made here is removed again when init
// fails; a file that was empty is emptied again.
class SqliteFile
{
public:
    explicit SqliteFile(const QString &path) : m_path(path) {}

    // Makes sure the file is new or empty and creates it if it is missing.
    Failure prepare()
    {
        if (m_path.isEmpty())
            return Failure::refused(QStringLiteral("no database file given: name it with --database or in %1")
                                        .arg(DatabaseSettings::configurationPath()));
        const QFileInfo info(m_path);
        if (info.exists()) {
            if (info.isDir())
                return Failure::refused(QStringLiteral("%1 is a folder, not a database file").arg(m_path));
            if (info.size() > 0)
                return Failure::refused(QStringLiteral("%1 already exists and is not empty; init only sets up a new "
                                                       "database and left it as it is")
                                            .arg(m_path));
            return {};
        }
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Failure::databaseFailed(
                QStringLiteral("cannot create the database file %1: %2").arg(m_path, file.errorString()));
        m_created = true;
        return {};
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

} // namespace

DatabaseInit::Outcome DatabaseInit::run(std::unique_ptr<Connection> connection, bool demo)
{
    Outcome outcome;
    const QString dbms = connection->DBMS.trimmed();
    const QString database = connection->Database.trimmed();
    outcome.database = database;
    const Connection::Engine engine = Connection::engineFor(dbms);
    if (engine == Connection::Engine::Unknown) {
        outcome.failure = Failure::refused(
            dbms.isEmpty() ? QStringLiteral("no DBMS given: use --dbms SQLite or --dbms PostgreSQL, or set DBMS in %1")
                                 .arg(DatabaseSettings::configurationPath())
                           : QStringLiteral("unknown DBMS \"%1\": use SQLite or PostgreSQL").arg(dbms));
        return outcome;
    }

    std::unique_ptr<SqliteFile> sqliteFile;
    if (engine == Connection::Engine::SQLite) {
        sqliteFile = std::make_unique<SqliteFile>(database);
        if (outcome.failure = sqliteFile->prepare(); outcome.failure.failed())
            return outcome;
    }
    // After a failure: leaves the database as init found it (the tables and
    // rows were never committed; a file init made goes again).
    const auto failed = [&](const QString &message) {
        outcome.failure = Failure::databaseFailed(message);
        if (sqliteFile) {
            connection.reset();
            sqliteFile->discard();
        }
        return outcome;
    };

    if (connection->connect() != 0)
        return failed(QStringLiteral("cannot connect to the database %1. %2").arg(database, databaseError(*connection)));
    QStringList existingTables;
    if (!connection->listTables(&existingTables)) {
        outcome.failure = Failure::databaseFailed(
            QStringLiteral("cannot read the database %1. %2").arg(database, databaseError(*connection)));
        return outcome;
    }
    if (!existingTables.isEmpty()) {
        outcome.failure = Failure::refused(QStringLiteral("the database %1 already has tables (%2 among them); init "
                                                          "only sets up a new, empty database and left it as it is")
                                               .arg(database, existingTables.first()));
        return outcome;
    }

    // The journal mode is a property of the file, chosen once when it is made.
    if (sqliteFile && !connection->useWriteAheadLog())
        return failed(QStringLiteral("cannot set up the database file %1. %2").arg(database, databaseError(*connection)));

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
            const QString error = databaseError(*connection);
            everything.rollback();
            return failed(QStringLiteral("cannot create the tables in %1. %2").arg(database, error));
        }
        if (demo && !DemoData::fill(*connection, lastCropYear)) {
            const QString error = databaseError(*connection);
            everything.rollback();
            return failed(
                QStringLiteral("cannot fill the demo data into %1. %2; the database was left as it was").arg(database, error));
        }
        if (!demoHistory.isEmpty()) {
            QSaveFile file(demoHistory);
            if (!file.open(QIODevice::WriteOnly) || file.write(DemoData::historyCsv(lastCropYear)) < 0
                || !file.commit()) {
                everything.rollback();
                return failed(QStringLiteral("cannot write %1: %2; the database was left as it was")
                                  .arg(demoHistory, file.errorString()));
            }
        }
        if (!everything.commit()) {
            const QString error = databaseError(*connection);
            if (!demoHistory.isEmpty())
                QFile::remove(demoHistory);
            return failed(
                QStringLiteral("cannot commit the new tables in %1. %2; the database was left as it was").arg(database, error));
        }
    }

    if (demo) {
        outcome.firstCropYear = lastCropYear - 2;
        outcome.lastCropYear = lastCropYear;
        outcome.rateFile = DemoRateFile::write(lastCropYear);
        outcome.demoHistory = demoHistory;
    }
    return outcome;
}
