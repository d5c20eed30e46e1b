#pragma once

#include <QVariant>

struct sqlite3_stmt;

// A column of the current row of a SQLite statement as the SQL layer's SQLite
// driver gives it: whole numbers as 64-bit integers, other numbers as doubles,
// text as text, anything else as bytes, and null as an invalid variant. Code
// that reads through SQLite's own statements for speed sees the values a query
// would have seen.
QVariant sqliteColumnValue(sqlite3_stmt *statement, int column);
