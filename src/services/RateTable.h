#pragma once

#include "data/CellValue.h"
#include "rating/ProducerBatch.h"

#include <QDate>

#include <vector>

// The table of the rate report: a row per rated producer, the same columns in
// every format. The key and the status, each figure of the calculation named
// like the figure without its prefix, the expiration date and the notices
// (conditions that left figures empty).
namespace RateTable {

enum class Kind { Text, Figure, Date, Notices };

struct Column
{
    const char *name;
    Kind kind;
};

const std::vector<Column> &columns();

// A producer's row. Text as it is (a null key part stays null), a figure as
// its exact number (null when empty or for a producer without history rows),
// the date as YYYY-MM-DD text, the notices joined by ';'.
class Row
{
public:
    Row();
    void fill(const ProducerBatch::Rating &rating);

    const std::vector<CellValue> &cells() const { return m_cells; }
    // The expiration date; invalid when there is none.
    QDate expire() const { return m_expire; }
    const QStringList &notices() const { return *m_notices; }

private:
    std::vector<CellValue> m_cells;
    QDate m_expire;
    const QStringList *m_notices = nullptr;
};

} // namespace RateTable
