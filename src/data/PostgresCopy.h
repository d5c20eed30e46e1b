#pragma once

#include "data/CellValue.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

class Connection;

// Writes rows into the named columns of a table through one COPY FROM STDIN
// on the PostgreSQL driver's own connection, in the transaction open there:
// the server takes a COPY several times faster than the same rows as
// INSERTs. The values travel as COPY's text, never as SQL. A failure is
// recorded on the connection with the server's code and text.
class PostgresCopy
{
public:
    PostgresCopy(Connection &connection, const QString &table, const QStringList &columns);

    enum class Outcome {
        Written,
        // None of the rows was written, and the transaction goes on as it was.
        Refused,
        // The connection failed: what was written is not known.
        Broken,
    };
    Outcome write(const std::vector<std::vector<CellValue>> &rows);

private:
    void appendRow(const std::vector<CellValue> &row);

    Connection &m_connection;
    QByteArray m_statement;
    // The COPY data of the rows, kept to reuse its room.
    QByteArray m_data;
};
