/*
 * Turns the rate table's definition into one INSERT statement and hands it to the inserter that
 * suits the connection's engine. Columns and placeholders follow the definition's order, so the
 * rows given to insert() must do so as well.
 */
#include "reference/RateInserter.h"

#include "data/Connection.h"
#include "data/DataViewDefinition.h"
#include "reference/QueryRateInserter.h"
#include "reference/SqliteRateInserter.h"

#include <QStringList>

std::unique_ptr<RateInserter> RateInserter::create(Connection &sqlca, const DataViewDefinition &definition)
{
    QStringList columns;
    QStringList parameters;
    for (const DataViewColumn &column : definition.columns) {
        columns << column.name;
        parameters << QStringLiteral("?");
    }
    // Columns a and b of table t give INSERT INTO t (a, b) VALUES (?, ?).
    const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(definition.updateTable, columns.join(QStringLiteral(", ")),
                                       parameters.join(QStringLiteral(", ")));
    if (sqlca.engine() == Connection::Engine::SQLite) {
        auto inserter = std::make_unique<SqliteRateInserter>(sqlca);
        if (!inserter->prepare(statement.toUtf8()))
            return nullptr;
        return inserter;
    }
    auto inserter = std::make_unique<QueryRateInserter>(sqlca);
    if (!inserter->prepare(statement))
        return nullptr;
    return inserter;
}
