/*
 * Refuses a path that belongs to the database, then has a TableExport write the rows and turns its
 * result into an outcome.
 */
#include "services/FileExport.h"

#include "services/OwnDatabaseFile.h"

FileExport::Outcome FileExport::run(Connection &connection, const ExchangeTable &table, const QString &path,
                                    TableExport::Format format)
{
    Outcome outcome;
    if (outcome.failure = refuseDatabaseFile(connection, path); outcome.failure.failed())
        return outcome;
    TableExport exporter(connection, table);
    outcome.rows = exporter.write(path, format);
    // A negative count means failure; it is reset to 0 so that callers never see it as a number of
    // rows.
    if (outcome.rows < 0) {
        outcome.rows = 0;
        outcome.failure = exporter.databaseFailed() ? Failure::databaseFailed(exporter.error())
                                                    : Failure::notWritten(exporter.error());
        return outcome;
    }
    outcome.unreadableValues = exporter.unreadableValues();
    return outcome;
}
