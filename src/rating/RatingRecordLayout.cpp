#include "RatingRecordLayout.h"

#include "FigureText.h"

namespace RatingRecordLayout {

namespace {

using FigureText::text;

WalkTable yieldWalk(const QString &title, const RatingRecord::Walk &walk)
{
    WalkTable table;
    table.title = title;
    table.header = {QStringLiteral("row"), QStringLiteral("year"), QStringLiteral("acres planted"),
                    QStringLiteral("yield"), QStringLiteral("whole bushels")};
    for (const RatingRecord::WalkRow &row : walk.rows) {
        table.rows.append({{QString::number(row.row), text(row.year), text(row.acres_plt), text(row.yield),
                            row.counted ? text(row.wholeYield) : QString()},
                           row.counted,
                           row.reason});
    }
    return table;
}

WalkTable insuredWalk(const RatingRecord::Walk &walk)
{
    WalkTable table;
    table.title = QStringLiteral("The ten most recent insured years");
    table.header = {QStringLiteral("row"), QStringLiteral("year"), QStringLiteral("liability"),
                    QStringLiteral("indemnity"), QStringLiteral("loss cost ratio")};
    for (const RatingRecord::WalkRow &row : walk.rows) {
        table.rows.append({{QString::number(row.row), text(row.year), text(row.liability), text(row.indemnity),
                            row.lossCostRatio.isNull() ? QString() : row.lossCostRatio.toString()},
                           row.counted,
                           row.reason});
    }
    return table;
}

} // namespace

QList<WalkTable> walkTables(const RatingRecord &record)
{
    return {yieldWalk(QStringLiteral("The ten most recent planted years"), record.plantedWalk),
            yieldWalk(QStringLiteral("The ten most recent planted years up to the oldest rate year %1")
                          .arg(text(record.gl_min_db_year)),
                      record.plantedUpToOldestWalk),
            insuredWalk(record.insuredWalk)};
}

QString startingPoint(const RatingRecord &record)
{
    return QStringLiteral("state %1, county %2; today %3; rate years %4 to %5; sales closing %6; %7 history rows")
        .arg(text(record.state), text(record.county),
             text(record.today),
             text(record.gl_min_db_year), text(record.gl_max_db_year),
             text(record.gd_sales_closing))
        .arg(record.rowCount);
}

QString conditionsText(const RatingRecord::Lookup &lookup)
{
    QStringList parts;
    for (const RatingRecord::Condition &condition : lookup.conditions)
        parts << condition.name + QLatin1Char(' ') + condition.value;
    return parts.join(QStringLiteral(", "));
}

QString matchText(const RatingRecord::Lookup &lookup)
{
    const RateMatch &match = lookup.match;
    switch (match.outcome) {
    case RateMatch::Outcome::NotAsked:
        return QStringLiteral("no row (an empty value to look for)");
    case RateMatch::Outcome::NoRow:
        return QStringLiteral("no row");
    case RateMatch::Outcome::Failed:
        return QStringLiteral("no row: the lookup failed. ") + match.failure;
    case RateMatch::Outcome::Found:
        break;
    }
    QStringList key;
    for (const auto &[column, value] : match.key)
        key << column + QLatin1Char(' ') + text(value);
    QString range;
    if (!match.low_aph.isNull())
        range = QStringLiteral(", low_aph %1 to high_aph %2")
                    .arg(match.low_aph.isEmpty() ? FigureText::empty : match.low_aph,
                         match.high_aph.isEmpty() ? FigureText::empty : match.high_aph);
    return QStringLiteral("the row %1%2: %3")
        .arg(key.join(QStringLiteral(", ")), range, match.value.isNull() ? FigureText::empty : match.value.toString());
}

QList<FigureGroup> figureGroups(const RatingRecord &record)
{
    QList<FigureGroup> groups;
    for (const RatingRecord::Figure &figure : record.figures) {
        if (groups.isEmpty() || groups.last().step != figure.step)
            groups.append({figure.step, {}});
        groups.last().figures.append(figure);
    }
    return groups;
}

QString displayHeading(const RatingRecord &record)
{
    if (!record.display)
        return QString();
    return QStringLiteral("branch %1: %2").arg(record.display->branch).arg(record.display->reason);
}

} // namespace RatingRecordLayout
