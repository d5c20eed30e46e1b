/*
 * Keeps the accepted crop years in one place: contains() and refusal() both ask first() and
 * last(), so test and message agree.
 */
#include "data/CropYearRange.h"

#include "core/Clock.h"

int CropYearRange::first()
{
    return 1900;
}

int CropYearRange::last()
{
    return Clock::today().year() + 1;
}

bool CropYearRange::contains(int year)
{
    return year >= first() && year <= last();
}

QString CropYearRange::refusal()
{
    return QStringLiteral("The crop year must be a whole number from %1 to %2 (the year after the current crop "
                          "year).")
        .arg(first())
        .arg(last());
}
