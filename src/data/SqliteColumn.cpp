/*
 * Turns one column of a statement's current row into a QVariant, choosing the accessor by the
 * storage class of the value in that row.
 */
#include "data/SqliteColumn.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

QVariant sqliteColumnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        // The length comes in bytes and a QChar takes two, so 10 bytes make a text of 5 units.
        return QVariant(QString(static_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                                sqlite3_column_bytes16(statement, column) / 2));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return QVariant();
    }
}
