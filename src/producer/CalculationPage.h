#pragma once

#include "rating/RatingRecord.h"

#include <QString>

class QPagedPaintDevice;

// A recorded recalculation as one rich-text page: whom it rated, the
// starting point, the three walks as small tables with the rows that did not
// count greyed and their reason beside them, the lookups with what they
// found, the figures in chain order and the result. Each line leads with
// plain words; the program's own names of the figures follow in a lighter
// style. Every value is HTML-escaped.
namespace CalculationPage {

QString html(const RatingRecord &record);

// "Calculation for Ann Olsen (SSN or tax ID 123-45-6789, state 46, county 017)",
// or "Show Calculation" while the record names nobody.
QString title(const RatingRecord &record);

// The name a PDF of the page is offered under, the producer's name and key
// in it: "Calculation Ann Olsen 123-45-6789_46_017.pdf". Characters that
// file names cannot hold are written as "_".
QString fileName(const RatingRecord &record);

// Prints the page on the device: the title and the page number at the foot
// of every page, and never a last page that holds a single line.
void print(const RatingRecord &record, QPagedPaintDevice &device);

// The grey of a row that did not count.
inline const QString notCountedColor = QStringLiteral("#8c8c8c");
// The colour of the program's own names after the words.
inline const QString nameColor = QStringLiteral("#6f6f6f");

} // namespace CalculationPage
