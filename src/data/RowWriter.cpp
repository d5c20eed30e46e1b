/*
 * Turns rows of cell values into INSERT, UPDATE and DELETE statements and judges each result by
 * the number of rows it touched. The constructor resolves column names to positions once, and
 * these positions index every value vector passed in later. Forward writes go through runOnRow(),
 * which reuses prepared statements and, when no row matched, has conflictFor() read the row again
 * by its key. The methods that take writes back go through runOnce(), which prepares afresh and
 * compares keys alone. In every statement the bound values must follow the order of the markers in
 * its text.
 */
#include "data/RowWriter.h"

#include "data/Connection.h"
#include "data/ValueConversion.h"

#include <QSqlError>
#include <QStringList>

#include <utility>

RowWriter::RowWriter(const DataViewDefinition &definition, Connection &connection)
    : m_definition(definition), m_connection(connection)
{
    QStringList names;
    QStringList markers;
    for (const QString &name : m_definition.writtenColumns) {
        // Positions, names and markers grow in step; boundWritten() relies on this to match the
        // column order of the INSERT.
        m_written << m_definition.columnIndex(name);
        names << name;
        markers << QStringLiteral("?");
    }
    for (const QString &name : m_definition.keyColumns)
        m_keys << m_definition.columnIndex(name);
    m_insert = QStringLiteral("INSERT INTO ") + m_definition.updateTable + QStringLiteral(" (")
               + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + markers.join(QStringLiteral(", "))
               + QLatin1Char(')');
}

// Appends to values rather than replacing them, so a caller can bind its SET values first. Key
// columns come first, and a compared column that is also a key is not repeated. With key id = 7
// and a compared note read as null, the clause is " WHERE id = ? AND note IS NULL" and only 7 is
// bound.
QString RowWriter::whereClause(const std::vector<CellValue> &read, const QList<int> &compared,
                               QVariantList *values) const
{
    QStringList terms;
    QList<int> columns = m_keys;
    for (int index : compared) {
        if (!columns.contains(index))
            columns << index;
    }
    for (int index : columns) {
        const DataViewColumn &column = m_definition.columns.at(index);
        // "= NULL" matches nothing: a value read as null is found as null.
        if (read[size_t(index)].isNull()) {
            terms << column.name + QStringLiteral(" IS NULL");
        } else {
            terms << column.name + QStringLiteral(" = ?");
            *values << ValueConversion::bound(column, read[size_t(index)]);
        }
    }
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

QVariantList RowWriter::boundWritten(const std::vector<CellValue> &values) const
{
    QVariantList bound;
    for (int index : m_written)
        bound << ValueConversion::bound(m_definition.columns.at(index), values[size_t(index)]);
    return bound;
}

QString RowWriter::keyText(const std::vector<CellValue> &values) const
{
    QStringList key;
    for (int index : m_keys)
        key << values[size_t(index)].toText();
    return key.join(QStringLiteral(", "));
}

// The returned pointer stays good while further statements are added, because an unordered_map
// does not move its elements when it grows. A statement that fails to prepare is not kept, so the
// next call tries again.
QSqlQuery *RowWriter::prepared(const QString &sql)
{
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end()) {
        QSqlQuery query(m_connection.database());
        if (!query.prepare(sql)) {
            m_connection.recordError(query.lastError());
            return nullptr;
        }
        found = m_prepared.emplace(sql, std::move(query)).first;
    }
    return &found->second;
}

bool RowWriter::runOnRow(const QString &sql, const QVariantList &values, const std::vector<CellValue> *read,
                         const std::vector<CellValue> &current, bool deleting)
{
    QSqlQuery *query = prepared(sql);
    if (!query)
        return false;
    // The statement may still hold the values of an earlier row. Equal text means an equal number
    // of markers, so binding by position replaces each of them.
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (!query->exec()) {
        m_connection.recordError(query->lastError());
        return false;
    }
    const int affected = query->numRowsAffected();
    // An insert has no earlier row to miss, so once it has executed its count is not looked at.
    if (affected == 1 || !read)
        return true;
    const QString &table = m_definition.updateTable;
    const QString key = keyText(*read);
    if (affected == 0) {
        m_conflict = conflictFor(*read, current, deleting);
        m_connection.recordError(QStringLiteral("-1"),
                                 QStringLiteral("the row of %1 with the key %2 is no longer stored as it was "
                                                "read; another user or program changed or deleted it")
                                     .arg(table, key));
        return false;
    }
    // A key must name one row: anything else would change rows nobody touched.
    m_connection.recordError(
        QStringLiteral("-1"),
        QStringLiteral("the key %2 names %3 rows of %1, so none of them was written").arg(table, key).arg(affected));
    // The statement has already run at this point; only rolling back the caller's savepoint undoes
    // it.
    return false;
}

bool RowWriter::remove(const std::vector<CellValue> &read, const std::vector<CellValue> &values)
{
    // A deleted row is found by every value it was read with.
    QVariantList bound;
    const QString sql = QStringLiteral("DELETE FROM ") + m_definition.updateTable
                        + whereClause(read, m_written, &bound);
    if (runOnRow(sql, bound, &read, values, true))
        return true;
    m_failedRow = QStringLiteral("deleting the row with key %1").arg(keyText(read));
    return false;
}

// Only the changed columns and the key are compared with what was read. If price goes from 5 to 6
// in row 7, the text is "SET price = ? WHERE id = ? AND price = ?" with 6, 7 and 5 bound. A
// changed key column is set to its new value while the row is still found by the old one.
bool RowWriter::change(const std::vector<CellValue> &read, const std::vector<CellValue> &values)
{
    QList<int> setColumns;
    for (int index : m_written) {
        if (!values[size_t(index)].sameAs(read[size_t(index)]))
            setColumns << index;
    }
    // An UPDATE needs at least one assignment, so a row whose written columns all equal what was
    // read succeeds without a statement.
    if (setColumns.isEmpty())
        return true;
    QStringList assignments;
    QVariantList bound;
    for (int index : setColumns) {
        assignments << m_definition.columns.at(index).name + QStringLiteral(" = ?");
        bound << ValueConversion::bound(m_definition.columns.at(index), values[size_t(index)]);
    }
    const QString sql = QStringLiteral("UPDATE ") + m_definition.updateTable + QStringLiteral(" SET ")
                        + assignments.join(QStringLiteral(", ")) + whereClause(read, setColumns, &bound);
    if (runOnRow(sql, bound, &read, values, false))
        return true;
    m_failedRow = QStringLiteral("changing the row with key %1").arg(keyText(read));
    return false;
}

bool RowWriter::add(const std::vector<CellValue> &values)
{
    if (runOnRow(m_insert, boundWritten(values), nullptr, values, false))
        return true;
    m_failedRow = QStringLiteral("adding the row with key %1").arg(keyText(values));
    return false;
}

WriteConflict RowWriter::conflictFor(const std::vector<CellValue> &read, const std::vector<CellValue> &values,
                                     bool deleting) const
{
    WriteConflict conflict;
    conflict.table = m_definition.updateTable;
    conflict.deletingHere = deleting;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const QString &name = m_definition.keyColumns.at(i);
        conflict.key.append(
            {name, ValueConversion::columnLabel(m_definition, name), read[size_t(m_keys.at(i))].toText()});
    }

    QVariantList bound;
    // Only the key is compared here, because the full comparison has just found nothing.
    const QString where = whereClause(read, {}, &bound);
    QSqlQuery query = m_connection.query();
    bool found = false;
    if (query.prepare(QStringLiteral("SELECT ") + m_definition.writtenColumns.join(QStringLiteral(", "))
                      + QStringLiteral(" FROM ") + m_definition.updateTable + where)) {
        for (const QVariant &value : std::as_const(bound))
            query.addBindValue(value);
        found = query.exec() && query.next();
    }
    if (!found) {
        conflict.kind = WriteConflict::Kind::DeletedElsewhere;
        return conflict;
    }
    for (qsizetype i = 0; i < m_written.size(); ++i) {
        const int index = m_written.at(i);
        const DataViewColumn &column = m_definition.columns.at(index);
        // The SELECT lists the columns in the order of m_written, so i is the result column and
        // index the place in the row. A column is reported only if the stored value moved away
        // from the one read: read 10, stored 11, entered 12 is listed, while read 10, stored 10,
        // entered 12 is not.
        const CellValue stored = ValueConversion::fetched(column, query.value(int(i)));
        if (stored.sameAs(read[size_t(index)]))
            continue;
        conflict.differences.append({column.name, ValueConversion::columnLabel(m_definition, column.name),
                                     stored.toText(), read[size_t(index)].toText(), values[size_t(index)].toText()});
    }
    return conflict;
}

// Success means that the statement executed; the number of rows it touched is not examined.
bool RowWriter::runOnce(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_connection.database());
    if (!query.prepare(sql)) {
        m_connection.recordError(query.lastError());
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_connection.recordError(query.lastError());
        return false;
    }
    return true;
}

bool RowWriter::takeBackAdded(const std::vector<CellValue> &written)
{
    QVariantList bound;
    const QString where = whereClause(written, {}, &bound);
    return runOnce(QStringLiteral("DELETE FROM ") + m_definition.updateTable + where, bound);
}

bool RowWriter::takeBackChanged(const std::vector<CellValue> &written, const std::vector<CellValue> &committed)
{
    QStringList assignments;
    for (const QString &name : m_definition.writtenColumns)
        assignments << name + QStringLiteral(" = ?");
    // The committed values fill the SET markers, then the written key fills the WHERE markers. If
    // the write changed the key from 7 to 9, the row is found as 9 and set back to 7.
    QVariantList bound = boundWritten(committed);
    const QString where = whereClause(written, {}, &bound);
    return runOnce(QStringLiteral("UPDATE ") + m_definition.updateTable + QStringLiteral(" SET ")
                       + assignments.join(QStringLiteral(", ")) + where,
                   bound);
}

bool RowWriter::takeBackDeleted(const std::vector<CellValue> &committed)
{
    // The row is gone from the table, so it returns through the same INSERT that add() uses.
    return runOnce(m_insert, boundWritten(committed));
}
