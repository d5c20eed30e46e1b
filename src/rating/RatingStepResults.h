#pragma once

#include "core/Decimal.h"
#include "rating/RateMatch.h"

#include <QDate>
#include <QList>

#include <cstdint>
#include <optional>

// What each step of a recalculation worked out beside the figures it set: the
// values it read from the county tables, the quotients before rounding, the
// counts it kept to itself. A recorded recalculation is explained from these,
// so the explanation shows the numbers the chain used rather than numbers
// worked out again. The matches are filled only when the chain records.
namespace RatingStepResults {

struct MajorSqls
{
    RateMatch currSilage;
    RateMatch prevSilage;
    RateMatch baseSilage;
    RateMatch tYield;
    Decimal ld_silage_92_r05;
    Decimal ld_t_yield_calc;
    Decimal tYieldInBushels; // before rounding to whole bushels
};

struct AphCalcs
{
    Decimal aphCurrQuotient; // the yield total over the planted years, before rounding
    Decimal aphPrevQuotient;
    Decimal guarantee;       // before truncating to whole bushels
    bool lossCostRatioAveraged = false;
};

struct SecondarySqls
{
    RateMatch grainCurr;
    RateMatch grainPrev;
    RateMatch silageForTons;
    Decimal ld_aph_grain_92_ratecurr;
    Decimal ld_aph_grain_92_rateprev;
    Decimal ld_current_nisilage_rate_aph;
};

struct SecondaryFunctions
{
    // One planted year whose yield fell short of the guarantee.
    struct BushelLoss
    {
        std::optional<double> year;
        std::optional<double> yield;
        Decimal loss;
    };
    QList<BushelLoss> losses; // only when the chain records
    std::int16_t li_plt_cntblf_curr = 0;
    std::int16_t li_loss_yrs = 0;
    Decimal ld_total_bushel_loss_curr;
    Decimal ld_avg_bushel_loss_curr;
    bool zeroGuarantee = false;
    bool rateIncreaseKnown = false; // a base-year silage rate above 0 to divide by
    Decimal ld_rate_increase_curr;
};

struct CupcapFunctions
{
    Decimal ld_caprate_curr;
    Decimal ld_cuprate_curr;
};

struct FinalFunctions
{
    Decimal quotient; // before rounding to the suggested rate's places
};

struct Expire
{
    bool salesClosingKnown = false;
    QDate ld_today;
    qint64 li_num_of_days = 0;
    QDate offerEnd; // the offer's least days from today, before moving off a weekend
};

} // namespace RatingStepResults
