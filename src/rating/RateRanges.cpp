/*
 * Keeps ranges in append order and answers from the first one that contains x.
 */
#include "rating/RateRanges.h"

void RateRanges::append(const Bound &low, const Bound &high, const Decimal &value)
{
    m_ranges.push_back({low, high, value});
}

std::optional<Decimal> RateRanges::firstContaining(const Decimal &x) const
{
    for (const Range &range : m_ranges) {
        // A NaN low end matches nothing, while a NaN high end leaves the range open upward.
        if (!range.low.isNaN && range.low.number <= x && (range.high.isNaN || x <= range.high.number))
            return range.value;
    }
    return std::nullopt;
}
