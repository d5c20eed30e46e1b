#pragma once

#include "RatingRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// A recorded recalculation laid out in cells and lines, the same for the
// command-line text and the printable page, which only differ in how they
// draw them.
namespace RatingRecordLayout {

struct WalkTable
{
    QString title;
    QStringList header;
    struct Row
    {
        QStringList cells;
        bool counted = false;
        QString reason; // why it did not count
    };
    QList<Row> rows;
};

// The three walks in the order the chain walks them.
QList<WalkTable> walkTables(const RatingRecord &record);

// "state 46, county 017; today 1999-02-01; rate years 1997 to 1999; ..."
QString startingPoint(const RatingRecord &record);

// What a lookup looked for: "state 46, county 017, year 1999, type 026 or 028, ..."
QString conditionsText(const RatingRecord::Lookup &lookup);
// What it matched: "the row state_code 46, ..., low_aph 0 to high_aph 0: 0.060", or "no row".
QString matchText(const RatingRecord::Lookup &lookup);

// The figures grouped by the chain function that set them, in chain order.
struct FigureGroup
{
    QString step;
    QList<RatingRecord::Figure> figures;
};
QList<FigureGroup> figureGroups(const RatingRecord &record);

// "branch 4: rated: ...", or empty when the record holds no decision.
QString displayHeading(const RatingRecord &record);

} // namespace RatingRecordLayout
