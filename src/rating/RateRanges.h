#pragma once

#include "core/Decimal.h"

#include <optional>
#include <vector>

// The rows of one county's rate table that a range lookup chooses among, kept
// in the lookup's order, so that a run over many producers reads a county's
// ranges once instead of asking the database for every APH or tonnage: the
// first row with low_aph <= x <= high_aph answers, as the lookup's statement
// would.
class RateRanges
{
public:
    // An end of a range as the server compares it: a number, or NaN, which a
    // NUMERIC column can hold and which compares above every number.
    struct Bound
    {
        Decimal number;
        bool isNaN = false;
    };

    void append(const Bound &low, const Bound &high, const Decimal &value);
    // The value of the first row whose range holds `x` (a null value when
    // that row's is), or nullopt when no row's does.
    std::optional<Decimal> firstContaining(const Decimal &x) const;

private:
    struct Range
    {
        Bound low;
        Bound high;
        Decimal value;
    };
    std::vector<Range> m_ranges;
};
