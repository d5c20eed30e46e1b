/*
 * Maps a notice from a recalculation to a fixed code or to a sentence for display. The two
 * functions are separate switches over the same enumeration and share no state, so a new notice
 * needs a case in both.
 */
#include "rating/RatingNotice.h"

QString ratingNoticeCode(RatingNotice notice)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a notice added without a case.
    switch (notice) {
    case RatingNotice::NoPlantedYear:
        return QStringLiteral("no_planted_year");
    case RatingNotice::NoPlantedYearUpToOldestRateYear:
        return QStringLiteral("no_planted_year_up_to_oldest_rate_year");
    case RatingNotice::ZeroGuarantee:
        return QStringLiteral("zero_guarantee");
    case RatingNotice::AphOutOfRange:
        return QStringLiteral("aph_out_of_range");
    case RatingNotice::PlantedYearWithoutYield:
        return QStringLiteral("planted_year_without_yield");
    case RatingNotice::YieldOutOfRange:
        return QStringLiteral("yield_out_of_range");
    case RatingNotice::NoTYield:
        return QStringLiteral("no_t_yield");
    case RatingNotice::NoAph:
        return QStringLiteral("no_aph");
    }
    // Reached only with a value that is not one of the enumerators, such as a cast integer; the
    // caller then gets a null string.
    return {};
}

QString ratingNoticeText(RatingNotice notice)
{
    switch (notice) {
    case RatingNotice::NoPlantedYear:
        return QStringLiteral("No crop year has acres planted, so the APH cannot be computed.");
    case RatingNotice::NoPlantedYearUpToOldestRateYear:
        return QStringLiteral("No crop year up to the oldest rate year has acres planted, so the APH up to "
                              "that year cannot be computed.");
    case RatingNotice::ZeroGuarantee:
        return QStringLiteral("The guarantee is 0 bushels, so the bushel-loss rate cannot be computed.");
    case RatingNotice::AphOutOfRange:
        // 32767 is the largest value of the 16-bit integer that holds the APH in RatingFigures, so
        // this text has to change if that type does.
        return QStringLiteral("The APH is larger than 32767 bushels, so it is left empty.");
    case RatingNotice::PlantedYearWithoutYield:
        return QStringLiteral("A crop year with acres planted has no yield, so the APH cannot be computed.");
    case RatingNotice::YieldOutOfRange:
        return QStringLiteral("A yield is too large to be a yield, so the APH cannot be computed.");
    case RatingNotice::NoTYield:
        return QStringLiteral("The county has no T-yield above 0, so the producer cannot be rated.");
    case RatingNotice::NoAph:
        return QStringLiteral("There is no APH, so the producer cannot be rated.");
    }
    return {};
}
