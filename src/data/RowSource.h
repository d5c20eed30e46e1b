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
};
