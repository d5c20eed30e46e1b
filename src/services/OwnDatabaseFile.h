#pragma once

#include "services/Failure.h"

class Connection;

// A file named by the user that is one of the connected database's own (the
// database, its log, shared memory or journal) is refused: reading or writing
// it behind SQLite's back breaks its locks or replaces the database. No
// failure for any other file.
Failure refuseDatabaseFile(const Connection &connection, const QString &path);
