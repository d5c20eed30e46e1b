#pragma once

#include <QString>

// The crop years a history row can hold: from 1900 to the year after the
// current crop year (the next season's contracts are written ahead).
// Anything else is a typing error, and would be counted as the newest
// insured year.
namespace CropYearRange {

int first();
// The current crop year plus one, by today's date.
int last();
bool contains(int year);
// What the operator is told when a year falls outside, with the range as it
// stands today.
QString refusal();

} // namespace CropYearRange
