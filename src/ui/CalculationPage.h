#pragma once

#include "RatingRecord.h"

#include <QString>

// A recorded recalculation as one rich-text page: the starting point, the
// three walks as small tables with the rows that did not count greyed and
// their reason beside them, the lookups with what they matched, the figures
// in chain order and the result. Every value is HTML-escaped.
namespace CalculationPage {

QString html(const RatingRecord &record);

// The grey of a row that did not count.
inline const QString notCountedColor = QStringLiteral("#8c8c8c");

} // namespace CalculationPage
