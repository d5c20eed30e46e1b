#include "data/BulkWriter.h"

#include "data/Connection.h"

namespace {

// SQLite's extended codes for an insert whose primary or unique key is taken.
const char sqlitePrimaryKeyTaken[] = "1555";
const char sqliteUniqueKeyTaken[] = "2067";

// SQLite undoes just the one insert that meets a taken key, so its plain
// INSERT serves: the conflict clause measured a tenth slower there, as it
// searches the key's index once more. PostgreSQL would spoil its transaction.
bool skipsInTheStatement(const Connection &connection, BulkWriter::TakenKey takenKey)
{
    return takenKey == BulkWriter::TakenKey::Skipped && connection.engine() != Connection::Engine::SQLite;
}

QString insertStatement(const Connection &connection, const QString &table, const QStringList &columns,
                        BulkWriter::TakenKey takenKey)
{
    QStringList markers;
    for (qsizetype i = 0; i < columns.size(); ++i)
        markers << QStringLiteral("?");
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    if (skipsInTheStatement(connection, takenKey))
        sql += QStringLiteral(" ON CONFLICT DO NOTHING");
    return sql;
}

} // namespace

BulkWriter::BulkWriter(Connection &connection, const QString &table, const QStringList &columns, TakenKey takenKey)
    : m_connection(connection), m_takenKey(takenKey),
      m_statement(connection, insertStatement(connection, table, columns, takenKey))
{
}

bool BulkWriter::insert(const std::vector<CellValue> &row)
{
    m_statement.bindRow(row);
    return insert();
}

bool BulkWriter::insert()
{
    m_keyTaken = false;
    if (m_statement.exec()) {
        // Skipped for its key: the one way an insert of one row changes none.
        m_keyTaken = m_statement.changedRows() == 0;
        return !m_keyTaken;
    }
    if (m_takenKey == TakenKey::Skipped && m_connection.engine() == Connection::Engine::SQLite) {
        const QString code = m_connection.dbErrorCode();
        m_keyTaken = code == QLatin1String(sqlitePrimaryKeyTaken) || code == QLatin1String(sqliteUniqueKeyTaken);
    }
    return false;
}
