#pragma once

#include "rating/RatingRecord.h"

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

// A producer's name as a worksheet's title gives it: the first name, the
// last name and the company name that are given, one space apart.
QString producerName(const QString &firstName, const QString &lastName, const QString &companyName);
// Whom the record rated: "Ann Olsen (SSN or tax ID 123-45-6789, state 46,
// county 017)"; without a name or a number only what is known.
QString producerTitle(const RatingRecord &record);

// "Rated on 1999-02-01 with the rate years 1997 to 1999 and the sales closing date 1999-03-15; 10 history rows"
QString startingPoint(const RatingRecord &record);

// What a lookup looked for: "state 46, county 017, year 1999, type 026 or 028, ..."
QString conditionsText(const RatingRecord::Lookup &lookup);
// What it found: "0.060", or "no row", "no row: the lookup failed. ..."
QString matchValue(const RatingRecord::Lookup &lookup);
// The row it found, in column names: "state_code 46, ..., low_aph 0 to high_aph 0"; empty without one.
QString matchRow(const RatingRecord::Lookup &lookup);

// The figures grouped by the chain function that set them, in chain order,
// with what the function does in words.
struct FigureGroup
{
    QString step;
    QString title;
    QList<RatingRecord::Figure> figures;
};
QList<FigureGroup> figureGroups(const RatingRecord &record);

} // namespace RatingRecordLayout
