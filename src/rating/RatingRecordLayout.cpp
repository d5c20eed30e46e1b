/*
 * Turns a recorded recalculation into titles, table cells and lines of text, without deciding how
 * they are drawn. The functions only read the record and keep no state, so they can be called in
 * any order. Walk rows become cells with the counted flag and the reason carried beside them,
 * lookups become text for what was sought and found, and the flat list of figures is cut into
 * groups by step.
 */
#include "rating/RatingRecordLayout.h"

#include "data/ProducerKey.h"
#include "rating/FigureText.h"
#include "rating/RatingExplanation.h"

namespace RatingRecordLayout {

namespace {

using FigureText::text;

// Serves both planted walks, which differ only in title and rows. The whole bushels stay blank for
// a row that did not count, even if the record holds a number there. Each row must have as many
// cells as the header, because the text output looks up column widths by cell index.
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

// A blank loss cost ratio does not mean the row was left out: the ratio depends on its own null
// state, and whether the year counted is carried separately in the flag.
WalkTable insuredWalk(const RatingRecord::Walk &walk)
{
    WalkTable table;
    table.title = RatingExplanation::walkTitle(QStringLiteral("insured years"));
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
    // The order matters to ratingRecordText, which numbers the walks 1 to 3 by their position in
    // this list.
    return {yieldWalk(RatingExplanation::walkTitle(QStringLiteral("planted years")), record.plantedWalk),
            yieldWalk(RatingExplanation::walkTitle(QStringLiteral("planted years up to the oldest rate year %1")
                                                        .arg(text(record.gl_min_db_year))),
                      record.plantedUpToOldestWalk),
            insuredWalk(record.insuredWalk)};
}

// Parts that are empty or only spaces are dropped before joining, so no double or trailing space
// appears: " Ann ", "" and "Olsen Farms" give "Ann Olsen Farms". Spaces inside a part are kept.
QString producerName(const QString &firstName, const QString &lastName, const QString &companyName)
{
    QStringList parts;
    for (const QString &part : {firstName, lastName, companyName}) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts.join(QLatin1Char(' '));
}

QString producerTitle(const RatingRecord &record)
{
    const QString keyText = describeProducerKey({record.ssn_taxid, record.state, record.county}, KeyWording::Title);
    if (record.producerName.isEmpty())
        return keyText;
    // Both values go into one arg call, which fills the places in a single pass; with chained
    // calls a name containing "%2" would itself be filled in.
    return keyText.isEmpty() ? record.producerName : QStringLiteral("%1 (%2)").arg(record.producerName, keyText);
}

QString startingPoint(const RatingRecord &record)
{
    return QStringLiteral("Rated on %1 with the rate years %2 to %3 and the sales closing date %4; %5")
        .arg(text(record.today), text(record.gl_min_db_year), text(record.gl_max_db_year),
             text(record.gd_sales_closing),
             FigureText::counted(record.rowCount, QStringLiteral("history row"), QStringLiteral("history rows")));
}

QString conditionsText(const RatingRecord::Lookup &lookup)
{
    QStringList parts;
    for (const RatingRecord::Condition &condition : lookup.conditions)
        parts << condition.name + QLatin1Char(' ') + condition.value;
    return parts.join(QStringLiteral(", "));
}

QString matchValue(const RatingRecord::Lookup &lookup)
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
    // A row was found but its rate may still be null; that is written as the empty text, which
    // keeps it apart from the "no row" answers above.
    return match.value.isNull() ? FigureText::empty : match.value.toString();
}

QString matchRow(const RatingRecord::Lookup &lookup)
{
    const RateMatch &match = lookup.match;
    // Without a matched row the result is an empty string, which lets the text output leave out
    // the brackets after the value.
    if (match.outcome != RateMatch::Outcome::Found)
        return QString();
    QStringList key;
    for (const auto &[column, value] : match.key)
        key << column + QLatin1Char(' ') + text(value);
    // Null and empty mean different things here: a null low_aph leaves the span out altogether,
    // while one that is empty but not null is still written, with the empty text in its place.
    if (!match.low_aph.isNull())
        key << QStringLiteral("low_aph %1 to high_aph %2")
                   .arg(match.low_aph.isEmpty() ? FigureText::empty : match.low_aph,
                        match.high_aph.isEmpty() ? FigureText::empty : match.high_aph);
    return key.join(QStringLiteral(", "));
}

namespace {

// What each function of the chain works out.
QString stepTitle(const QString &step)
{
    static const std::pair<const char *, const char *> titles[] = {
        {"wf_major_sqls", "The county's rates and T-yield"},
        {"wf_row_functions", "The crop years counted"},
        {"wf_aph_calcs", "The production history yield (APH) and the loss cost ratio"},
        {"wf_secondary_sqls", "The county's rates for the APH"},
        {"wf_secondary_functions", "The bushel-loss and comparison rates"},
        {"wf_yield", "The agreement's T-yield"},
        {"wf_cupcap_functions", "The rate caps"},
        {"wf_final_functions", "The suggested rate at the 75% coverage level"},
        {"wf_expire", "The offer's expiration date"},
    };
    for (const auto &[name, title] : titles) {
        if (step == QLatin1String(name))
            return QLatin1String(title);
    }
    // A step without an entry in the table is shown under its own name, so a new chain function
    // still gets a heading.
    return step;
}

} // namespace

QList<FigureGroup> figureGroups(const RatingRecord &record)
{
    QList<FigureGroup> groups;
    for (const RatingRecord::Figure &figure : record.figures) {
        // Only neighbouring figures share a group, which keeps the order in which the chain set
        // them. Steps A, A, B, A would give three groups, the last one a second A. The test for an
        // empty list must come first, since last() needs an element.
        if (groups.isEmpty() || groups.last().step != figure.step)
            groups.append({figure.step, stepTitle(figure.step), {}});
        groups.last().figures.append(figure);
    }
    return groups;
}

} // namespace RatingRecordLayout
