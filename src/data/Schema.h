#pragma once

#include <QStringList>

class Connection;

// The nine tables the program works with, and their creation scripts (kept as
// resources of this library, one per database engine).
namespace Schema {

QStringList tableNames();

// The creation script for the connection's engine.
QString script(const Connection &connection);

// Creates every table inside the open transaction, without committing, so that
// the tables and their first rows can be committed together. On failure the
// connection records the database's error and no table is left.
bool create(Connection &connection);

} // namespace Schema
