#pragma once

#include "data/BulkStatement.h"

#include <QStringList>

#include <vector>

// Writes many rows into the named columns of a table through one INSERT
// prepared once (a BulkStatement: SQLite's own statement, or a prepared
// QSqlQuery on PostgreSQL). Values are bound, never written into the SQL.
// A failure is recorded on the connection with the database's code and text.
class BulkWriter
{
public:
    // What a row whose key the table holds already does: fail as the
    // database refuses it, or write nothing and be told by keyTaken(), the
    // same on both engines, the work going on (SQLite undoes just that
    // insert; PostgreSQL's is told to do nothing, so its transaction stays
    // good).
    enum class TakenKey { Fails, Skipped };

    BulkWriter(Connection &connection, const QString &table, const QStringList &columns,
               TakenKey takenKey = TakenKey::Fails);

    bool isPrepared() const { return m_statement.isPrepared(); }

    // Writes a row, its values in the order of the columns. False when the
    // database failed, or when the row was skipped for its key.
    bool insert(const std::vector<CellValue> &row);
    // The same, with the values bound one at a time through values().
    bool insert();
    BulkStatement &values() { return m_statement; }
    // The last insert wrote nothing: the table holds its key already.
    bool keyTaken() const { return m_keyTaken; }

private:
    Connection &m_connection;
    TakenKey m_takenKey;
    BulkStatement m_statement;
    bool m_keyTaken = false;
};
