#include "RatingNotice.h"

QString ratingNoticeCode(RatingNotice notice)
{
    switch (notice) {
    case RatingNotice::NoPlantedYear:
        return QStringLiteral("no_planted_year");
    case RatingNotice::NoPlantedYearUpToOldestRateYear:
        return QStringLiteral("no_planted_year_up_to_oldest_rate_year");
    case RatingNotice::ZeroGuarantee:
        return QStringLiteral("zero_guarantee");
    case RatingNotice::AphOutOfRange:
        return QStringLiteral("aph_out_of_range");
    }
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
        return QStringLiteral("The APH is larger than 32767 bushels, so it is left empty.");
    }
    return {};
}
