/*
 * Turns the isDatabaseFile test into a Failure whose message names both the file and the database.
 */
#include "services/OwnDatabaseFile.h"

#include "data/Connection.h"
#include "data/DatabaseFiles.h"

Failure refuseDatabaseFile(const Connection &connection, const QString &path)
{
    if (!isDatabaseFile(connection, path))
        return {};
    return Failure::refused(
        QStringLiteral("%1 is a file of the database %2; name another file").arg(path, connection.Database.trimmed()));
}
