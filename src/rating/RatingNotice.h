#pragma once

#include <QString>

// A condition met during a recalculation that left figures empty instead of
// dividing by zero or overflowing. The chain goes on; the result display then
// reports too few planted years or missing rates.
enum class RatingNotice {
    NoPlantedYear,                   // no year with acres planted: no APH
    NoPlantedYearUpToOldestRateYear, // none up to the oldest rate year: no APH for that span
    ZeroGuarantee,                   // guarantee of 0 bushels: no bushel-loss rate
    AphOutOfRange,                   // an APH beyond the 16-bit whole numbers
    PlantedYearWithoutYield,         // a planted year has no yield: no yield total, no APH
    YieldOutOfRange,                 // a yield no crop can have (1e300): no yield total, no APH
    NoTYield,                        // the county's T-yield is missing or not above 0: not rated
    NoAph,                           // no APH: not rated
};

// A short fixed identifier for machine-read output, e.g. "zero_guarantee".
QString ratingNoticeCode(RatingNotice notice);
// One line for the operator.
QString ratingNoticeText(RatingNotice notice);
