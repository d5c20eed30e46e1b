#pragma once

#include "services/Failure.h"

class Connection;

// A consistent copy of a SQLite database into a new file, also while it is in
// use (see DatabaseBackup). A PostgreSQL database is refused: the server's own
// tool backs it up.
namespace DatabaseCopy {

struct Outcome
{
    // Refused: a PostgreSQL database, a target that exists or a file of the
    // database's own.
    Failure failure;
    // The database copied, as its settings name it.
    QString database;
};

// The connection carries the settings and is not connected yet; the copy
// connects it read-only.
Outcome run(Connection &connection, const QString &target);

} // namespace DatabaseCopy
