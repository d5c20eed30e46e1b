#pragma once

#include "data/CellValue.h"
#include "data/DataViewDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class Connection;
class QSqlQuery;

// Runs a definition's query and reads its rows as the columns store them. The
// query names its arguments (":ssn_taxid"); they are bound by position, so
// the same text runs on either engine.
class RowRetrieval
{
public:
    explicit RowRetrieval(const DataViewDefinition &definition);

    // An argument the query uses but the definition does not declare, empty
    // when there is none; such a query is never run.
    const QString &undeclaredArgument() const { return m_undeclared; }

    // Runs the query with the arguments in their declared order, inside a
    // savepoint so that a failure does not spoil the caller's transaction on
    // PostgreSQL. False after a database error, recorded on the connection.
    bool fetch(Connection &connection, const QStringList &arguments);
    std::vector<std::vector<CellValue>> takeRows() { return std::move(m_rows); }
    // The rows, by key, whose stored values in number columns are no numbers
    // (they read as empty); the first few only.
    const QStringList &notANumber() const { return m_notANumber; }

private:
    bool fetchRows(QSqlQuery &query, Connection &connection, const QStringList &arguments);
    QString keyText(const std::vector<CellValue> &values) const;

    const DataViewDefinition &m_definition;
    QString m_sql;
    // The argument bound at each marker, by its declared position.
    QList<int> m_order;
    QString m_undeclared;
    std::vector<std::vector<CellValue>> m_rows;
    QStringList m_notANumber;
};
