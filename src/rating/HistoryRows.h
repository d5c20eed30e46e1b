#pragma once

#include "data/RowSource.h"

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
        if (row < 1 || row > rowcount())
            return std::nullopt;
        const Row &values = m_rows[std::size_t(row - 1)];
        switch (position) {
        case 0:
            return values.year;
        case 1:
            return values.liability;
        case 2:
            return values.indemnity;
        case 3:
            return values.acres_plt;
        case 4:
            return values.yield;
        default:
            return std::nullopt;
        }
    }

private:
    std::vector<Row> m_rows;
};
