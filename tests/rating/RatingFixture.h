#pragma once

#include "rating/HistoryRows.h"
#include "rating/RatingChain.h"

#include <QList>
#include <QString>

class TestDatabase;

// Small county tables and crop histories shared by the rating tests.
namespace RatingFixture {

// The state of every fixture county.
inline const QString state = QStringLiteral("46");

// County rates for the rate years 1997 and 1999: span R05 silage rates 0.05 and
// 0.06, silage-ton bands 0-14.99, 15-19.95 and 20-99 tons in 1999, base-year
// silage rate 5 and grain bands 0-99, 100-123 and 124-200 bushels, and (unless
// left out) a stored T-yield of 15.
bool addCounty(TestDatabase &db, const QString &county, bool withTYield = true);

// Ten insured and planted years 1990 to 1999 with two loss years. In a fixture
// county it rates at 0.0738 with APH 121.
QList<HistoryRows::Row> ratedYears();
// Ten planted years from firstYear with the same whole yield, so the APH is that yield.
QList<HistoryRows::Row> evenYears(int yield, int firstYear = 1990);

HistoryRows historyOf(const QList<HistoryRows::Row> &years);

// Every figure of the chain by its full name ("ii_aph_curr") with its value as
// text, nullopt for null.
QList<std::pair<QString, std::optional<QString>>> namedFigures(const RatingFigures &figures);

// Inserts a producer_info row and its farm_info rows.
bool addProducer(TestDatabase &db, const QString &ssn, const QString &county, const QList<HistoryRows::Row> &years);

// A chain over `rows` for a county of the fixture state, made as a worksheet
// makes it once the county tables are in place: with the calendar globals read
// from the database.
class CountyChain : public RatingChain
{
public:
    CountyChain(const RowSource &rows, TestDatabase &db, const QString &county);
};

} // namespace RatingFixture
