#pragma once

#include <QString>

class QSqlError;

// "DB Error Code: X DB Error Message: text" on one line, for logs and the
// command line: the first line of the database's text (PostgreSQL adds
// context lines after it).
QString databaseErrorLine(const QString &code, const QString &text);
QString databaseErrorLine(const QSqlError &error);
