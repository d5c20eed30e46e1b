#pragma once

#include "core/Decimal.h"

#include <QtGlobal>

#include <cstdint>

// The constants of the rating rules. The chain calculates with them and the
// explanation of a recorded recalculation writes their values from here, so
// the two cannot tell different rules.
namespace RatingRules {

// A walk over the history counts at most this many years.
constexpr std::int16_t walkLimit = 10;
// Fewer insured years than this give no average loss cost ratio.
constexpr std::int16_t leastInsuredYears = 5;
// A producer is rated with at least this many planted years among the newest,
constexpr std::int16_t leastPlantedYears = 5;
// and at least this many of them without a loss.
constexpr std::int16_t leastNonlossYears = 3;
// The suggested rate is quoted, shown and printed to this many places.
constexpr int suggestedRatePlaces = 4;
// An offer stays open this many days at least; a sales closing date further
// away than that is the expiration date itself.
constexpr qint64 offerDays = 30;

// The county tables hold rates in percent.
inline const Decimal &percent()
{
    static const Decimal value(100);
    return value;
}

// The 65% coverage level.
inline const Decimal &coverage65()
{
    static const Decimal value = Decimal::fromString(QStringLiteral("0.65"));
    return value;
}

// Tons of silage per bushel of grain.
inline const Decimal &silageTonsPerBushel()
{
    static const Decimal value = Decimal::fromString(QStringLiteral("0.15"));
    return value;
}

// 150% of the county's silage rate caps the comparison rate.
inline const Decimal &silageRateCap()
{
    static const Decimal value = Decimal::fromString(QStringLiteral("1.5"));
    return value;
}

} // namespace RatingRules
