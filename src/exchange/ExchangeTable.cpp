/*
 * Ties each kind of table to its shared entry definition and answers for its columns, partly from
 * that definition and partly from fixed lists for the histories.
 */
#include "exchange/ExchangeTable.h"

#include "data/Definitions.h"

ExchangeTable::ExchangeTable(Kind kind)
    : m_kind(kind), m_definition(kind == Kind::Producers ? Definitions::d_producer_info() : Definitions::d_farm_info())
{
}

// The match is exact, case included: "Producers" gives nullopt.
std::optional<ExchangeTable> ExchangeTable::byName(const QString &name)
{
    if (name == QLatin1String("producers"))
        return ExchangeTable(Kind::Producers);
    if (name == QLatin1String("history"))
        return ExchangeTable(Kind::History);
    return std::nullopt;
}

QStringList ExchangeTable::columnNames() const
{
    QStringList names;
    for (const DataViewColumn &column : m_definition->columns)
        names << column.name;
    return names;
}

QStringList ExchangeTable::producerColumns() const
{
    if (m_kind == Kind::Producers)
        return {};
    return {QStringLiteral("ssn_taxid"), QStringLiteral("stat_code"), QStringLiteral("county_code")};
}

// The year comes last: placed earlier, it would scatter a producer's rows.
QStringList ExchangeTable::orderColumns() const
{
    if (m_kind == Kind::Producers)
        return keyColumns();
    return producerColumns() << QStringLiteral("year");
}
