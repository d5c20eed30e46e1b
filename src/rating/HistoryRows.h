#pragma once

#include "data/RowSource.h"

#include <iterator>
#include <optional>
#include <vector>

// Crop-history rows held in memory, in the order they were appended, for
// rating a producer without a worksheet (the command-line tool, tests). Offers
// the columns the calculation reads: year, liability, indemnity, acres_plt and
// yield; any other column reads as null.
class HistoryRows : public RowSource
{
public:
    struct Row
    {
        std::optional<double> year;
        std::optional<double> liability;
        std::optional<double> indemnity;
        std::optional<double> acres_plt;
        std::optional<double> yield;
    };

    HistoryRows() = default;
    HistoryRows(std::initializer_list<Row> rows) : m_rows(rows) {}

    void append(const Row &row) { m_rows.push_back(row); }
    void clear() { m_rows.clear(); }

    long rowcount() const override { return long(m_rows.size()); }
    // Rows are numbered from 1; a row outside 1..rowcount reads as null.
    std::optional<double> getitemnumber(long row, const QString &column) const override;
    int columnPosition(const QString &column) const override;
    std::optional<double> numberAt(long row, int position) const override { return cell(row, position); }
    // The same, inline for a reader that knows it holds these rows.
    std::optional<double> cell(long row, int position) const
    {
        // By a table of the columns rather than a switch: the walks read
        // every cell several times.
        static constexpr std::optional<double> Row::*columns[] = {&Row::year, &Row::liability, &Row::indemnity,
                                                                  &Row::acres_plt, &Row::yield};
        if (row < 1 || row > rowcount() || position < 0 || position >= int(std::size(columns)))
            return std::nullopt;
        return m_rows[std::size_t(row - 1)].*columns[position];
    }

private:
    std::vector<Row> m_rows;
};
