#pragma once

#include "reference/RateInserter.h"

#include <QSqlQuery>
#include <QString>

// Rows through a prepared QSqlQuery, for engines without a faster path.
class QueryRateInserter : public RateInserter
{
public:
    explicit QueryRateInserter(Connection &sqlca);

    bool prepare(const QString &statement);
    bool insert(const std::vector<CellValue> &row) override;

private:
    Connection &m_sqlca;
    QSqlQuery m_query;
};
