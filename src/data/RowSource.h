#pragma once

#include <QString>

#include <optional>

// Read access to the rows of a data view, as the calculation chain sees them:
// rows numbered from 1, a cell read as a double or null when empty.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual long rowcount() const = 0;
    virtual std::optional<double> getitemnumber(long row, const QString &column) const = 0;

    // A source that can also read a column by its position, without a name
    // to compare per cell, tells the position here; -1 means by name only.
    virtual int columnPosition(const QString &) const { return -1; }
    // The cell at a position columnPosition gave, as getitemnumber reads it.
    virtual std::optional<double> numberAt(long, int) const { return std::nullopt; }
};
