#pragma once

#include "data/CellValue.h"
#include "data/DataViewDefinition.h"
#include "data/WriteConflict.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>
#include <unordered_map>
#include <vector>

class Connection;

// Writes rows of a definition to its update table, one statement per row. A
// changed or deleted row is found by its key and the values as read, so a row
// that another user changed or deleted since is not overwritten: the write
// fails and the conflict says what is stored now. Runs inside the caller's
// savepoint and keeps its prepared statements until it is destroyed, which
// must come after that savepoint is settled (PostgreSQL refuses to free them
// in a failed transaction).
class RowWriter
{
public:
    RowWriter(const DataViewDefinition &definition, Connection &connection);

    // Each gives false on a conflict or a database error (recorded on the
    // connection); failedRow() then says which write it was.
    bool remove(const std::vector<CellValue> &read, const std::vector<CellValue> &values);
    // Sets only the columns that differ from what was read, so that two users
    // who change different columns of a row both keep their change.
    bool change(const std::vector<CellValue> &read, const std::vector<CellValue> &values);
    bool add(const std::vector<CellValue> &values);
    QString failedRow() const { return m_failedRow; }
    // The conflict of the failed write, if it was one.
    std::optional<WriteConflict> takeConflict() { return std::exchange(m_conflict, std::nullopt); }

    // Undoing writes not yet committed: each row is found by what was written
    // and put back as it was committed, every written column of it.
    bool takeBackAdded(const std::vector<CellValue> &written);
    bool takeBackChanged(const std::vector<CellValue> &written, const std::vector<CellValue> &committed);
    bool takeBackDeleted(const std::vector<CellValue> &committed);

private:
    // The WHERE clause that finds a row by its key and the given columns, each
    // holding the value as read.
    QString whereClause(const std::vector<CellValue> &read, const QList<int> &compared, QVariantList *values) const;
    QVariantList boundWritten(const std::vector<CellValue> &values) const;
    QString keyText(const std::vector<CellValue> &values) const;
    QSqlQuery *prepared(const QString &sql);
    // Runs a statement that must find exactly the one row as read; `read` is
    // null for an insert.
    bool runOnRow(const QString &sql, const QVariantList &values, const std::vector<CellValue> *read,
                  const std::vector<CellValue> &current, bool deleting);
    bool runOnce(const QString &sql, const QVariantList &values);
    // What is stored now for a row that an update or delete no longer found.
    WriteConflict conflictFor(const std::vector<CellValue> &read, const std::vector<CellValue> &values,
                              bool deleting) const;

    const DataViewDefinition &m_definition;
    Connection &m_connection;
    QList<int> m_written;
    QList<int> m_keys;
    QString m_insert;
    // One prepared statement per distinct text: rows that change the same
    // columns and read the same nulls share it.
    std::unordered_map<QString, QSqlQuery> m_prepared;
    QString m_failedRow;
    std::optional<WriteConflict> m_conflict;
};
