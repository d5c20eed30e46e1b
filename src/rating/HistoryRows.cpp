/*
 * Reads a crop-history value by column name, turning the name into a position first.
 */
#include "rating/HistoryRows.h"

namespace {

// The columns in the order of their positions.
const char *const columns[] = {"year", "liability", "indemnity", "acres_plt", "yield"};

} // namespace

// The positions must match the cases of cell(): "yield" is 4 in both.
int HistoryRows::columnPosition(const QString &column) const
{
    for (int position = 0; position < int(std::size(columns)); ++position) {
        if (column == QLatin1String(columns[position]))
            return position;
    }
    return -1;
}

std::optional<double> HistoryRows::getitemnumber(long row, const QString &column) const
{
    const int position = columnPosition(column);
    return position < 0 ? std::nullopt : numberAt(row, position);
}
