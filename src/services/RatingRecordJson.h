#pragma once

#include <QByteArray>

struct RatingRecord;

// A recorded recalculation as one JSON object, for a program that checks the
// steps: the starting point, "walks", "lookups", "figures" and "display".
// Numbers are JSON numbers copied verbatim from their exact text; codes,
// formulas and dates are strings; an empty value is null.
QByteArray ratingRecordJson(const RatingRecord &record);
