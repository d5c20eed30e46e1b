#pragma once

#include <QString>

class Connection;

// The files SQLite keeps for the connection's database: the database itself,
// its write-ahead log, shared memory and rollback journal. Nothing of ours
// may open, replace or create any of them: closing any descriptor of a file
// drops every lock the process holds on it, which silently breaks SQLite's
// locking, and a stray journal is taken for a crashed transaction.
bool isDatabaseFile(const Connection &connection, const QString &path);
