#include "data/PostgresCopy.h"

#include "data/Connection.h"

#include <libpq-fe.h>

#include <memory>

namespace {

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// COPY's text form of a value: backslash, tab and line ends escaped, since
// they separate the values and the rows; null as \N.
void appendValue(QByteArray &data, const CellValue &value)
{
    if (value.isNull()) {
        data += "\\N";
        return;
    }
    const QString *text = value.text();
    const QByteArray bytes = text ? text->toUtf8() : value.toText().toUtf8();
    for (const char c : bytes) {
        switch (c) {
        case '\\':
            data += "\\\\";
            break;
        case '\t':
            data += "\\t";
            break;
        case '\n':
            data += "\\n";
            break;
        case '\r':
            data += "\\r";
            break;
        default:
            data += c;
        }
    }
}

} // namespace

PostgresCopy::PostgresCopy(Connection &connection, const QString &table, const QStringList &columns)
    : m_connection(connection),
      m_statement(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8())
{
}

void PostgresCopy::appendRow(const std::vector<CellValue> &row)
{
    for (size_t column = 0; column < row.size(); ++column) {
        if (column > 0)
            m_data += '\t';
        appendValue(m_data, row[column]);
    }
    m_data += '\n';
}

PostgresCopy::Outcome PostgresCopy::write(const std::vector<std::vector<CellValue>> &rows)
{
    pg_conn *db = m_connection.nativePostgres();
    if (!db) {
        m_connection.recordError(QStringLiteral("-1"), QStringLiteral("The PostgreSQL connection has no handle."));
        return Outcome::Broken;
    }
    m_data.truncate(0);
    for (const std::vector<CellValue> &row : rows)
        appendRow(row);

    const auto run = [&](const char *sql) {
        const Result result(PQexec(db, sql));
        if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK)
            return true;
        m_connection.recordError(db, result.get());
        return false;
    };
    // A savepoint of its own, on this very connection: a refused copy leaves
    // the transaction as it was, and nothing here opens another connection
    // in the middle of the caller's transaction.
    if (!run("SAVEPOINT tuvary_copy"))
        return Outcome::Broken;
    Result failure;
    bool written = false;
    {
        Result started(PQexec(db, m_statement.constData()));
        if (started && PQresultStatus(started.get()) == PGRES_COPY_IN) {
            const bool sent = PQputCopyData(db, m_data.constData(), int(m_data.size())) == 1;
            // Ended even when the data could not go, so that the connection
            // leaves its copy state; an error message makes the server refuse
            // the COPY.
            written = PQputCopyEnd(db, sent ? nullptr : "the rows could not be sent") == 1 && sent;
            while (PGresult *next = PQgetResult(db)) {
                Result result(next);
                if (PQresultStatus(next) != PGRES_COMMAND_OK) {
                    written = false;
                    if (!failure)
                        failure = std::move(result);
                }
            }
        } else {
            failure = std::move(started);
        }
    }
    if (written)
        return run("RELEASE SAVEPOINT tuvary_copy") ? Outcome::Written : Outcome::Broken;
    if (!run("ROLLBACK TO SAVEPOINT tuvary_copy") || !run("RELEASE SAVEPOINT tuvary_copy"))
        return Outcome::Broken;
    // The copy's own reason stays the one recorded.
    m_connection.recordError(db, failure.get());
    return Outcome::Refused;
}
