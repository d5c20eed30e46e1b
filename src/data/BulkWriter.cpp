#include "data/BulkWriter.h"

namespace {

QString insertStatement(const QString &table, const QStringList &columns, BulkWriter::TakenKey takenKey)
{
    QStringList markers;
    for (qsizetype i = 0; i < columns.size(); ++i)
        markers << QStringLiteral("?");
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    if (takenKey == BulkWriter::TakenKey::Skipped)
        sql += QStringLiteral(" ON CONFLICT DO NOTHING");
    return sql;
}

} // namespace

BulkWriter::BulkWriter(Connection &connection, const QString &table, const QStringList &columns, TakenKey takenKey)
    : m_statement(connection, insertStatement(table, columns, takenKey))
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
    if (!m_statement.exec())
        return false;
    // Skipped for its key: the one way an insert of one row changes none.
    m_keyTaken = m_statement.changedRows() == 0;
    return !m_keyTaken;
}
