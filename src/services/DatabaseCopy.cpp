/*
 * Runs a backup as a chain of checks: engine, connection, target path, then the copy itself. The
 * first one that fails puts its reason in the outcome and returns, so later steps can rely on the
 * earlier ones. Success is an outcome whose failure does not report failed().
 */
#include "services/DatabaseCopy.h"

#include "data/Connection.h"
#include "data/DatabaseErrorLine.h"
#include "exchange/DatabaseBackup.h"
#include "services/OwnDatabaseFile.h"

DatabaseCopy::Outcome DatabaseCopy::run(Connection &connection, const QString &target)
{
    Outcome outcome;
    // Set before the first check, so a refused or failed outcome names the database too.
    outcome.database = connection.Database.trimmed();
    if (Connection::engineFor(connection.DBMS) == Connection::Engine::PostgreSQL) {
        outcome.failure = Failure::refused(QStringLiteral("backup copies SQLite databases; back up the PostgreSQL "
                                                          "database %1 with pg_dump, e.g. pg_dump --format=custom "
                                                          "--file=tuvary.dump %1")
                                               .arg(outcome.database));
        return outcome;
    }
    // The copy only reads the database.
    connection.setAccess(Connection::Access::ReadOnly);
    if (connection.connect() != 0) {
        outcome.failure = Failure::databaseFailed(QStringLiteral("cannot connect to the database. ")
                                                  + databaseErrorLine(connection.dbErrorCode(), connection.dbErrorText()));
        return outcome;
    }
    // Assigns first and tests second, so a refusal is already in the outcome on return; this must
    // precede copyTo(), which writes to the target.
    if (outcome.failure = refuseDatabaseFile(connection, target); outcome.failure.failed())
        return outcome;
    DatabaseBackup backup(connection);
    switch (backup.copyTo(target)) {
    case DatabaseBackup::Result::Done:
        return outcome;
    case DatabaseBackup::Result::TargetExists:
        outcome.failure = Failure::refused(backup.error());
        return outcome;
    case DatabaseBackup::Result::WriteFailed:
        outcome.failure = Failure::notWritten(backup.error());
        return outcome;
    // Leaves the switch for the database failure below; the other cases return on their own.
    case DatabaseBackup::Result::Failed:
        break;
    }
    outcome.failure = Failure::databaseFailed(backup.error());
    return outcome;
}
