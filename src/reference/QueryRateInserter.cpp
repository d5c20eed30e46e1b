/*
 * Binds each row by position to one prepared QSqlQuery and runs it. prepare() must have succeeded
 * before the first insert(), which only changes the bound values, and an error of either ends up
 * on the connection.
 */
#include "reference/QueryRateInserter.h"

#include "data/Connection.h"
#include "data/SqlValue.h"

#include <QSqlError>

QueryRateInserter::QueryRateInserter(Connection &sqlca) : m_sqlca(sqlca), m_query(sqlca.database()) {}

bool QueryRateInserter::prepare(const QString &statement)
{
    if (m_query.prepare(statement))
        return true;
    m_sqlca.recordError(m_query.lastError());
    return false;
}

bool QueryRateInserter::insert(const std::vector<CellValue> &row)
{
    // Positions count from 0 here, as bindValue() has them, so the row must follow the order of
    // the statement's placeholders.
    for (size_t i = 0; i < row.size(); ++i) {
        const CellValue &value = row[i];
        switch (value.kind()) {
        case CellValue::Kind::Null:
            m_query.bindValue(int(i), QVariant(QMetaType::fromType<QString>()));
            break;
        case CellValue::Kind::Integer:
            m_query.bindValue(int(i), *value.toInteger());
            break;
        case CellValue::Kind::Decimal:
            m_query.bindValue(int(i), SqlValue::fromDecimal(value.toDecimal()));
            break;
        case CellValue::Kind::Text:
            m_query.bindValue(int(i), value.toText());
            break;
        }
    }
    if (m_query.exec())
        return true;
    m_sqlca.recordError(m_query.lastError());
    return false;
}
