#include "HistoryRows.h"

std::optional<double> HistoryRows::getitemnumber(long row, const QString &column) const
{
    if (row < 1 || row > rowcount())
        return std::nullopt;
    const Row &values = m_rows[std::size_t(row - 1)];
    if (column == QLatin1String("acres_plt"))
        return values.acres_plt;
    if (column == QLatin1String("yield"))
        return values.yield;
    if (column == QLatin1String("liability"))
        return values.liability;
    if (column == QLatin1String("indemnity"))
        return values.indemnity;
    if (column == QLatin1String("year"))
        return values.year;
    return std::nullopt;
}
