#pragma once

#include "rating/RatingRecord.h"

#include <QString>

// A recorded recalculation as plain text for a terminal: the starting point,
// the three walks as aligned tables, the lookups, the figures in chain order
// and the display decision. Lines end with '\n'.
QString ratingRecordText(const RatingRecord &record);
