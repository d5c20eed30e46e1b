// The record of a recalculation: the walks, the lookups, the figures with
// their formulas and the display decision, checked against the worked examples
// of the rating rules and against the chain's own figures.
#include "core/Clock.h"
#include "services/DemoData.h"
#include "data/Globals.h"
#include "rating/ProducerBatch.h"
#include "rating/RatingDisplay.h"
#include "RatingFixture.h"
#include "rating/RatingRecordLayout.h"
#include "TestDatabase.h"

#include <QTest>

using Row = HistoryRows::Row;
using Rows = QList<Row>;
// Lets a whole history stand as one column of a test table: addColumn, the stream operator and
// QFETCH carry it as a meta type.
Q_DECLARE_METATYPE(Rows)

namespace {

// What a lookup found, as one text: "the row COLUMNS: VALUE", or why it found none.
QString matchText(const RatingRecord::Lookup &lookup)
{
    // An empty row text means the lookup found nothing, and then the value text alone says why, as
    // "no row" or "no row (an empty value to look for)".
    const QString row = RatingRecordLayout::matchRow(lookup);
    return row.isEmpty() ? RatingRecordLayout::matchValue(lookup)
                         : QStringLiteral("the row %1: %2").arg(row, RatingRecordLayout::matchValue(lookup));
}

using RatingFixture::addCounty;
using RatingFixture::CountyChain;

// "row year" for a row that counted, "row year reason" for one that did not.
QStringList walkOf(const RatingRecord::Walk &walk)
{
    // The order of the walk is kept, so the expected lists also fix the direction, from the last
    // row of the history to the first.
    QStringList rows;
    for (const RatingRecord::WalkRow &row : walk.rows) {
        // The year is an optional double: 1999 prints without decimals, and an empty one prints as
        // "-", as in "5 -".
        QString line = QStringLiteral("%1 %2").arg(row.row).arg(row.year ? QString::number(*row.year) : "-");
        if (!row.counted)
            line += QLatin1Char(' ') + row.reason;
        rows << line;
    }
    return rows;
}

// The formula of the last figure of that name, or "missing".
QString formulaOf(const RatingRecord &record, const QString &name)
{
    // Searches from the end because a step may record one name several times, such as
    // ld_bushel_loss_curr for each loss year; the last entry is the one that stands. The word
    // "missing" lets a comparison fail with a readable text when no such figure was recorded.
    for (auto figure = record.figures.crbegin(); figure != record.figures.crend(); ++figure) {
        if (figure->name == name)
            return figure->formula;
    }
    return QStringLiteral("missing");
}

const RatingRecord::Figure *lastFigure(const RatingRecord &record, const QString &name)
{
    // The pointer leads into the record's own list, so it holds only while the record lives and
    // its figures stay unchanged. It is null when the name was not recorded, and callers have to
    // rule that out before they dereference it.
    for (auto figure = record.figures.crbegin(); figure != record.figures.crend(); ++figure) {
        if (figure->name == name)
            return &*figure;
    }
    return nullptr;
}

Rows years(int first, int last, double acres = 100, double liability = 10000)
{
    // Rows are built oldest first, so the row number grows with the year and the newest year is
    // the last row. The fields are year, liability, indemnity, acres and yield; the yield follows
    // the last digit of the year, 106 for 1996 and 100 for 1990. With an indemnity of 0 these
    // years carry no loss cost.
    Rows rows;
    for (int year = first; year <= last; ++year)
        rows.append({double(year), liability, 0, acres, double(100 + year % 10)});
    return rows;
}

int countedRows(const RatingRecord::Walk &walk)
{
    // Rows that were visited but rejected stay in the walk with a reason, so the size of the walk
    // would be too large a count.
    return int(std::count_if(walk.rows.cbegin(), walk.rows.cend(), [](const auto &row) { return row.counted; }));
}

} // namespace

// The tests share one pattern: fill a county with rates, build a history, hand the chain a record
// before recalc, and pass the same record to ue_display where the decision matters. The record has
// to be set first because recalc fills it while it calculates.
class RatingRecordTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every table row. The pinned day decides the expiration:
    // from 1999-02-01 the sales closing date 1999-03-15 is 42 days away.
    void init() { Clock::setToday(QDate(1999, 2, 1)); }
    // Takes the pinned day back, since the clock is shared by everything in the process.
    void cleanup() { Clock::setToday({}); }
    void walks_data();
    void walks();
    void workedExample();
    void rangeBoundsMatchExactly_data();
    void rangeBoundsMatchExactly();
    // The table holds nothing but the backends, so the test runs once for each of them.
    void countyWithoutTYield_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void countyWithoutTYield();
    void historyNewerThanTheOldestRateYear_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void historyNewerThanTheOldestRateYear();
    void displayBranches_data();
    void displayBranches();
    void demoFiguresEqualTheChains_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void demoFiguresEqualTheChains();
    void withoutRecordNothingIsRecorded();
};

// Each case gives one history and the three walks expected from it. The walks reject rows by
// different rules, so a row can count in one and be refused in another.
void RatingRecordTest::walks_data()
{
    QTest::addColumn<Rows>("history");
    QTest::addColumn<QStringList>("planted");
    QTest::addColumn<QStringList>("plantedUpToOldest");
    QTest::addColumn<QStringList>("insured");

    // The fixture's oldest rate year is 1997.
    const QString beyondPlanted = QStringLiteral("more than ten planted years");
    // This reason appears only in the walk up to the oldest rate year; the plain planted walk and
    // the insured walk take 1998 and 1999.
    const QString newer = QStringLiteral("newer than the oldest rate year");
    // Twelve rows separate the two limits. The planted walk fills its ten places with 1999 to 1990
    // and refuses 1989 and 1988. The walk up to 1997 drops 1999 and 1998 without using a place, so
    // 1997 to 1988 are exactly ten and all count.
    QTest::newRow("twelve planted years: the oldest two are beyond the ten")
        << years(1988, 1999)
        << QStringList{"12 1999", "11 1998", "10 1997", "9 1996", "8 1995", "7 1994", "6 1993", "5 1992",
                       "4 1991", "3 1990", "2 1989 " + beyondPlanted, "1 1988 " + beyondPlanted}
        << QStringList{"12 1999 " + newer, "11 1998 " + newer, "10 1997", "9 1996", "8 1995", "7 1994", "6 1993",
                       "5 1992", "4 1991", "3 1990", "2 1989", "1 1988"}
        << QStringList{"12 1999", "11 1998", "10 1997", "9 1996", "8 1995", "7 1994", "6 1993", "5 1992",
                       "4 1991", "3 1990", "2 1989 more than ten insured years",
                       "1 1988 more than ten insured years"};

    // Fourteen rows, four of them not planted and not insured.
    Rows fourteen = years(1986, 1999);
    // Clearing both acres and liability makes the same four years drop out of the planted and the
    // insured walks. Ten of the fourteen remain, so 1986, the oldest, still gets the last place.
    for (Row &row : fourteen) {
        if (*row.year == 1990 || *row.year == 1993 || *row.year == 1995 || *row.year == 1998) {
            row.acres_plt = 0;
            row.liability = 0;
        }
    }
    const QString notPlanted = QStringLiteral("not planted");
    const QString noLiability = QStringLiteral("no liability");
    // Row 13 shows which reason wins: 1998 is both unplanted and newer than 1997, and the walk up
    // to the oldest rate year reports it as not planted.
    QTest::newRow("rows without acres take none of the ten places")
        << fourteen
        << QStringList{"14 1999", "13 1998 " + notPlanted, "12 1997", "11 1996", "10 1995 " + notPlanted, "9 1994",
                       "8 1993 " + notPlanted, "7 1992", "6 1991", "5 1990 " + notPlanted, "4 1989", "3 1988",
                       "2 1987", "1 1986"}
        << QStringList{"14 1999 " + newer, "13 1998 " + notPlanted, "12 1997", "11 1996", "10 1995 " + notPlanted,
                       "9 1994", "8 1993 " + notPlanted, "7 1992", "6 1991", "5 1990 " + notPlanted, "4 1989",
                       "3 1988", "2 1987", "1 1986"}
        << QStringList{"14 1999", "13 1998 " + noLiability, "12 1997", "11 1996", "10 1995 " + noLiability, "9 1994",
                       "8 1993 " + noLiability, "7 1992", "6 1991", "5 1990 " + noLiability, "4 1989", "3 1988",
                       "2 1987", "1 1986"};

    // An empty year never counts up to the oldest rate year, an empty acreage is no planting.
    Rows gaps = years(1995, 1999);
    // Index 4 is row 5, the newest. It keeps its acres, so it counts as planted and as insured and
    // is refused only where its year has to be compared with the oldest rate year.
    gaps[4].year = std::nullopt;
    // Row 4 loses its acres but keeps a liability of 10000, so it still counts as insured.
    gaps[3].acres_plt = std::nullopt;
    QTest::newRow("empty year and empty acres")
        << gaps << QStringList{"5 -", "4 1998 " + notPlanted, "3 1997", "2 1996", "1 1995"}
        << QStringList{"5 - no year", "4 1998 " + notPlanted, "3 1997", "2 1996", "1 1995"}
        << QStringList{"5 -", "4 1998", "3 1997", "2 1996", "1 1995"};
}

void RatingRecordTest::walks()
{
    // Checks the walks as texts first and then against the counts the chain itself holds, so that
    // the record cannot tell another story than the calculation.
    QFETCH(Rows, history);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = RatingFixture::historyOf(history);
    CountyChain chain(rows, db, QStringLiteral("017"));
    RatingRecord record;
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    QTEST(walkOf(record.plantedWalk), "planted");
    QTEST(walkOf(record.plantedUpToOldestWalk), "plantedUpToOldest");
    QTEST(walkOf(record.insuredWalk), "insured");
    // The counted rows are the ones the figures count.
    QCOMPARE(countedRows(record.plantedWalk), *chain.ii_curr_plt_cnt);
    QCOMPARE(countedRows(record.plantedUpToOldestWalk), *chain.ii_prev_plt_cnt);
    QCOMPARE(countedRows(record.insuredWalk), *chain.ii_liab_cnt_curr);
}

void RatingRecordTest::workedExample()
{
    // Follows one producer from the history rows to the display text. County 017 has all rates the
    // chain looks up, and the pinned day makes the expiration predictable.
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = RatingFixture::historyOf(RatingFixture::ratedYears());
    CountyChain chain(rows, db, QStringLiteral("017"));
    RatingRecord record;
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    // The display decision is not part of recalc; ue_display adds it to the same record, reading
    // what the chain has just calculated.
    RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit, &record);

    // Yields as read and as truncated, newest first.
    const RatingRecord::WalkRow &year1996 = record.plantedWalk.rows.at(3);
    // Index 3 is the fourth newest year. Both yields are kept because both are used: the yield
    // total adds the whole 70, while the bushel loss subtracts the exact 70.9 from the guarantee,
    // 78 − 70.9 = 7.1.
    QCOMPARE(year1996.year, std::optional<double>(1996));
    QCOMPARE(year1996.yield, std::optional<double>(70.9));
    QCOMPARE(year1996.wholeYield, std::optional<std::int64_t>(70));
    // This ratio is the first addend of the loss cost ratio total below, 0.1 + 0.25 = 0.35.
    QCOMPARE(record.insuredWalk.rows.at(3).lossCostRatio.toString(), "0.1");

    // Later entries build on earlier ones, so one wrong figure shows up in several lines: 1211 /
    // 10 gives the APH 121, that gives the guarantee 78, and 78 divides the average bushel loss.
    // The total up to the oldest rate year leaves out the two newest yields, 1211 − 150 − 131 =
    // 930, over 8 years. The unending quotients are written to 34 significant digits.
    const QList<std::pair<const char *, const char *>> formulas = {
        {"ii_totyld_curr", "yield total = 150 + 131 + 142 + 70 + 128 + 135 + 60 + 140 + 125 + 130 = 1211"},
        {"id_totlcr_curr", "loss cost ratio total = 0.1 + 0.25 = 0.35"},
        {"ii_aph_curr", "APH = 1211 / 10 = 121.1, rounded to 121"},
        {"ii_aph_prev", "APH up to the oldest rate year = 930 / 8 = 116.25, rounded to 116"},
        {"ii_guarantee_curr", "guarantee = 121 × 0.65 = 78.65, truncated to 78"},
        {"id_corn_silage_tonscurr", "silage tons = 121 × 0.15 = 18.15"},
        {"id_slcr_curr", "average loss cost ratio = 0.35 / 10 = 0.035"},
        {"id_t_yield", "T-yield = 15.000 / 0.15 = 100.0, rounded to 100 (lookup 4)"},
        {"id_silage_92_rate", "base-year silage rate = 5.000 / 100 = 0.050 (lookup 3)"},
        {"id_curr_nisilage_rate", "silage rate limit = 0.040 × 1.5 = 0.0600 (lookup 7)"},
        {"ld_total_bushel_loss_curr", "bushel loss total = 7.1 + 18 = 25.1"},
        {"ld_avg_bushel_loss_curr", "average bushel loss = 25.1 / 10 = 2.51"},
        {"id_bushel_loss_formulacurr", "bushel-loss rate = 2.51 / 78 = 0.03217948717948717948717948717948718"},
        {"ld_rate_increase_curr", "silage rate growth = 0.060 / 0.050 = 1.2"},
        {"id_comparison_formulacurr", "comparison rate = 1.2 × 0.040 = 0.0480"},
        {"ii_nonloss_yrs", "non-loss years = 10 planted years − 2 loss years = 8"},
        {"ii_yield", "agreement T-yield = the smaller of 100 (county T-yield) and 121 (APH) = 100"},
        {"ld_caprate_curr", "cap rate = the larger of 0.03217948717948717948717948717948718 (bushel-loss rate) and "
                            "0.035 (average loss cost ratio) = 0.035"},
        {"ld_cuprate_curr", "capped comparison rate = the smaller of 0.0480 (comparison rate) and 0.0600 (silage "
                            "rate limit) = 0.0480"},
        {"id_cupcap_curr", "combined rate = the larger of 0.035 and 0.0480 = 0.0480"},
        {"id_max_increase", "suggested rate = 0.0480 / 0.65 = 0.07384615384615384615384615384615385, rounded to 0.0738"},
        {"idt_expire", "expiration: today is 1999-02-01 and the sales closing date 1999-03-15 is 42 days away, "
                       "more than 29 days; it falls on a Monday, so the offer expires 1999-03-15"},
    };
    // The names are plain Latin letters, but the formulas contain signs such as × and −, which
    // have to be read as UTF-8 to compare equal.
    for (const auto &[name, formula] : formulas)
        QCOMPARE(formulaOf(record, QLatin1String(name)), QString::fromUtf8(formula));

    // The name ld_bushel_loss_curr is recorded once for each loss year, so formulaOf would return
    // only the last one. All entries are gathered here in the order they were recorded, newest
    // year first; 7.1 and 18 add up to the 25.1 above.
    QStringList bushelLosses;
    for (const RatingRecord::Figure &figure : record.figures) {
        if (figure.name == QLatin1String("ld_bushel_loss_curr"))
            bushelLosses << figure.formula;
    }
    QCOMPARE(bushelLosses,
             (QStringList{"bushel loss of 1996 = 78 − 70.9 = 7.1", "bushel loss of 1993 = 78 − 60 = 18"}));

    // The groups have to come out in the order the chain runs its steps. That order carries
    // meaning: wf_aph_calcs yields the APH by which wf_secondary_sqls then looks up rates.
    QStringList steps;
    for (const auto &group : RatingRecordLayout::figureGroups(record))
        steps << group.step;
    // Index 2 is the group of wf_aph_calcs, the third step in the list below.
    QCOMPARE(RatingRecordLayout::figureGroups(record).at(2).title,
             "The production history yield (APH) and the loss cost ratio");
    QCOMPARE(steps, (QStringList{"wf_major_sqls", "wf_row_functions", "wf_aph_calcs", "wf_secondary_sqls",
                                 "wf_secondary_functions", "wf_yield", "wf_cupcap_functions", "wf_final_functions",
                                 "wf_expire"}));

    // A failed QVERIFY returns from the function, so the lines below dereference the display only
    // when it is there.
    QVERIFY(record.display);
    QCOMPARE(record.display->branch, 4);
    // The reason names both limits with the actual counts: 10 planted years against 5, and 10 − 2
    // = 8 non-loss years against 3.
    QCOMPARE(record.display->reason,
             "rated: every rate above 0, 10 planted years (at least 5), 8 non-loss years (at least 3)");
    QCOMPARE(record.display->figures, (QStringList{"ii_curr_plt_cnt", "ii_nonloss_yrs"}));
    QCOMPARE(record.display->suggested_rate, "1999  Rate @ 75% Coverage level = 0.0738");
}

// The ranges are inclusive at both ends, and each case sits on or just beside a bound. Grain is
// matched by the APH itself, silage by its tons, APH × 0.15, so one APH tests both tables at once.
void RatingRecordTest::rangeBoundsMatchExactly_data()
{
    // The backend column comes first, so every row below has to begin with the backend name.
    TestDatabase::addBackendColumn();
    QTest::addColumn<int>("aph");
    QTest::addColumn<QString>("grainLookup");
    QTest::addColumn<QString>("silageLookup");
    // The %1 stays open here and is filled per case with the bounds and the rate of the expected
    // row.
    const QString grainRow = QStringLiteral(
        "the row state_code 46, county_code 017, type_code 016, practice_code 003, r_span R05, low_aph %1");
    const QString silageRow = QStringLiteral("the row state_code 46, county_code 017, year 1999, type_code 016, "
                                             "practice_code 003, coverage 0.75, %1");
    for (const QString &backend : TestDatabase::backends()) {
        // The byte array needs a name of its own: the pointer taken from it would dangle if it
        // were a temporary.
        const QByteArray nameText = backend.toUtf8();
        const char *name = nameText.constData();
        // 100 × 0.15 = 15.00 meets the low bound 15.000 of R20 exactly, and 100 is also the low
        // bound of the grain range.
        QTest::addRow("APH 100 on a low bound, 15.00 tons on a low bound/%s", name)
            << backend << 100 << grainRow.arg("100.000 to high_aph 123.000: 4.000")
            << silageRow.arg("r_span R20, low_aph 15.000 to high_aph 19.950: 0.040");
        // 123 is the high bound of its grain range, and the next range starts at 124. Its 18.45
        // tons lie well inside R20.
        QTest::addRow("APH 123 on a high bound/%s", name)
            << backend << 123 << grainRow.arg("100.000 to high_aph 123.000: 4.000")
            << silageRow.arg("r_span R20, low_aph 15.000 to high_aph 19.950: 0.040");
        // 133 × 0.15 = 19.95 meets the high bound 19.950. A product that came out slightly larger
        // would miss the row.
        QTest::addRow("19.95 tons on a high bound/%s", name)
            << backend << 133 << grainRow.arg("124.000 to high_aph 200.000: 5.000")
            << silageRow.arg("r_span R20, low_aph 15.000 to high_aph 19.950: 0.040");
        // 14.85 tons stay below the first silage range's end of 14.990, and 99 is the high bound
        // of the first grain range.
        QTest::addRow("APH 99, 14.85 tons/%s", name)
            << backend << 99 << grainRow.arg("0.000 to high_aph 99.000: 3.000")
            << silageRow.arg("r_span R10, low_aph 0.000 to high_aph 14.990: 0.030");
    }
}

void RatingRecordTest::rangeBoundsMatchExactly()
{
    // Every year is given the same yield, so the APH equals the number in the table and the case
    // controls the lookups directly.
    QFETCH(QString, backend);
    QFETCH(int, aph);
    TestDatabase db(backend);
    // A backend that is not ready ends the test here without a failure from this function, unlike
    // the sqlite-only tests, which insist on a ready database.
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = RatingFixture::historyOf(RatingFixture::evenYears(aph, 1988));
    CountyChain chain(rows, db, QStringLiteral("017"));
    RatingRecord record;
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    // The list counts from 0 while the formulas count from 1, so "lookup 5" in a formula is
    // lookups.at(4).
    QCOMPARE(record.lookups.size(), 7);
    QCOMPARE(matchText(record.lookups.at(0)),
             "the row state_code 46, county_code 017, year 1999, type_code 026, practice_code 003, coverage 0.75, "
             "r_span R05, low_aph 0.000 to high_aph 0.000: 0.060");
    QCOMPARE(RatingRecordLayout::conditionsText(record.lookups.at(4)),
             QStringLiteral("state 46, county 017, type 016 or 029, practice 003, coverage 65%, span any, "
                            "APH low_aph ≤ %1 ≤ high_aph")
                 .arg(aph));
    // Index 4 looks up the current APH and index 5 the APH up to the oldest rate year. With even
    // yields both are the same number, so both have to hit the same grain row.
    QTEST(matchText(record.lookups.at(4)), "grainLookup");
    QTEST(matchText(record.lookups.at(5)), "grainLookup");
    QTEST(matchText(record.lookups.at(6)), "silageLookup");
    // The matched value is the one the chain took.
    QCOMPARE((record.lookups.at(4).match.value / Decimal(100)).toString(), chain.id_aph_grain_92_ratecurr.toString());
}

void RatingRecordTest::countyWithoutTYield()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // The last argument leaves out the T-yield row. The history is the one that is rated in county
    // 017, so the different outcome comes from the county's rates.
    QVERIFY(addCounty(db, QStringLiteral("019"), false));
    const HistoryRows rows = RatingFixture::historyOf(RatingFixture::ratedYears());
    CountyChain chain(rows, db, QStringLiteral("019"));
    RatingRecord record;
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit, &record);
    const RatingRecord::Lookup &tYield = record.lookups.at(3);
    QCOMPARE(tYield.figure, "ld_t_yield_calc");
    QCOMPARE(RatingRecordLayout::conditionsText(tYield), "state 46, county 019");
    // NoRow means that the question was asked and nothing matched, in contrast to NotAsked, where
    // the value to look for was empty.
    QCOMPARE(tYield.match.outcome, RateMatch::Outcome::NoRow);
    QCOMPARE(matchText(tYield), "no row");
    // A missing row counts as 0, so the division still runs, 0 / 0.15 = 0, and the formula has to
    // say where the 0 came from.
    QCOMPARE(formulaOf(record, "id_t_yield"), "T-yield = 0 / 0.15 = 0, rounded to 0 (lookup 4: no row, so 0)");
    QVERIFY(record.display);
    QCOMPARE(record.display->branch, 1);
    QCOMPARE(record.display->reason, "rates missing: the T-yield is 0, not above 0");
    QCOMPARE(record.display->figures, QStringList{"id_t_yield"});
}

void RatingRecordTest::historyNewerThanTheOldestRateYear()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("017")));
    // Starting in 1998 puts every year after the oldest rate year 1997, so the current figures
    // exist while the figures up to that year have nothing to build on.
    const HistoryRows rows = RatingFixture::historyOf(RatingFixture::evenYears(150, 1998));
    CountyChain chain(rows, db, QStringLiteral("017"));
    // A history without a planted year up to the oldest rate year raises a notice, which the chain
    // is told not to show here.
    chain.setNoticesShown(false);
    RatingRecord record;
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit, &record);
    QCOMPARE(record.plantedUpToOldestWalk.rows.size(), 10);
    for (const RatingRecord::WalkRow &row : record.plantedUpToOldestWalk.rows)
        QCOMPARE(row.reason, "newer than the oldest rate year");
    // An empty sum is 0, but an average over no years is empty. The two have to stay apart,
    // because the empty APH also stops the lookup that depends on it.
    QCOMPARE(formulaOf(record, "ii_totyld_prev"),
             "yield total up to the oldest rate year = 0 (no planted year up to it)");
    QCOMPARE(formulaOf(record, "ii_aph_prev"), "APH up to the oldest rate year = empty (no planted year to divide by)");
    // The formula check above has already proved that this figure was recorded, so the pointer is
    // not null; only its value is empty.
    QVERIFY(!lastFigure(record, "ii_aph_prev")->value);
    // Without an APH there is nothing to look up.
    QCOMPARE(record.lookups.at(5).match.outcome, RateMatch::Outcome::NotAsked);
    QCOMPARE(matchText(record.lookups.at(5)), "no row (an empty value to look for)");
    // The lookup that was not asked supplies 0 just as a missing row does, and that 0 is what
    // leads to the missing-rates branch below.
    QCOMPARE(formulaOf(record, "id_aph_grain_92_rateprev"),
             "base-year grain rate up to the oldest rate year = 0 / 100 = 0 (lookup 6: nothing to look for, so 0)");
    QCOMPARE(record.display->branch, 1);
    QCOMPARE(record.display->reason,
             "rates missing: the base-year grain rate up to the oldest rate year is 0, not above 0");
    QCOMPARE(record.display->figures, QStringList{"id_aph_grain_92_rateprev"});
}

void RatingRecordTest::displayBranches_data()
{
    QTest::addColumn<Rows>("history");
    QTest::addColumn<int>("branch");
    QTest::addColumn<QString>("reason");
    // Four and one planted years both fall under the limit of 5, and the single year also checks
    // the singular "1 planted year".
    QTest::newRow("four planted years") << years(1996, 1999) << 2
                                        << "too few planted years: 4 planted years, fewer than 5";
    QTest::newRow("one planted year") << years(1997, 1997) << 2 << "too few planted years: 1 planted year, fewer than 5";
    Rows losses = years(1990, 1999);
    // Yields of 10 in 1990 to 1997, with 108 and 109 after them, give 297 / 10 = 29.7, so an APH
    // of 30 and a guarantee of 19. Eight years fall below it and two do not.
    for (int i = 0; i < 8; ++i)
        losses[i].yield = 10;
    QTest::newRow("eight loss years of ten") << losses << 3 << "too few non-loss years: 2 non-loss years, fewer than 3";
    // The row above already holds its own copy, so this change affects only the next case: 199 /
    // 10 gives an APH of 20 and a guarantee of 13, still above 10, which makes nine loss years.
    losses[8].yield = 10;
    QTest::newRow("nine loss years of ten") << losses << 3 << "too few non-loss years: 1 non-loss year, fewer than 3";
}

void RatingRecordTest::displayBranches()
{
    QFETCH(Rows, history);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = RatingFixture::historyOf(history);
    CountyChain chain(rows, db, QStringLiteral("017"));
    RatingRecord record;
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    // The decision is both returned and recorded, and the two must carry the same suggested rate
    // text.
    const auto decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit, &record);
    QVERIFY(record.display);
    QTEST(record.display->branch, "branch");
    QTEST(record.display->reason, "reason");
    QCOMPARE(record.display->suggested_rate, decision.suggested_rate);
    QVERIFY(!record.display->t_yield_t);
}

void RatingRecordTest::demoFiguresEqualTheChains()
{
    // Rates the demo producers twice, without and with recording, and compares the two runs. This
    // shows on varied data that recording only observes the calculation.
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    // Replaces the day in 1999 that init set, because the demo data is filled for 2025. It comes
    // before f_yr_calcs and both runs so that they work on the same day.
    Clock::setToday(QDate(2025, 1, 6));
    QVERIFY(f_yr_calcs(db.connection()));

    using Figures = QList<std::pair<QString, std::optional<QString>>>;
    QList<Figures> unrecorded;
    ProducerBatch plain(db.connection());
    QCOMPARE(plain.run(std::nullopt,
                       [&](const ProducerBatch::Rating &rating) {
                           // Calls qFail directly because the QFAIL macro contains a bare return,
                           // which does not compile in a function that returns bool.
                           if (rating.record)
                               QTest::qFail("a rating recorded without being asked", __FILE__, __LINE__);
                           // Ratings without a chain are left out here and in the second run
                           // alike, which keeps the positions of the two lists aligned.
                           if (rating.chain)
                               unrecorded << RatingFixture::namedFigures(*rating.chain);
                           return true;
                       }),
             ProducerBatch::Outcome::Done);
    // Guards against a hollow success: with hardly any demo producers the comparisons below would
    // prove little.
    QVERIFY(unrecorded.size() >= 15);

    // A status that is not listed gives 0 from value(), which matches no branch, so an unknown
    // status fails the comparison.
    const QHash<QString, int> branchOfStatus{
        {"missing_rates", 1}, {"few_planted", 2}, {"few_nonloss", 3}, {"rated", 4}};
    QSet<int> branches;
    qsizetype producer = 0;
    ProducerBatch recording(db.connection());
    recording.setRecording(true);
    const auto outcome = recording.run(std::nullopt, [&](const ProducerBatch::Rating &rating) {
        if (!rating.chain)
            return true;
        const QByteArray who = rating.key.ssn_taxid.toUtf8();
        // The checking macros leave a function with a bare return, so they sit in an inner lambda
        // without a result that is called at once. The outer lambda can then still return its bool
        // to the batch.
        [&] {
            QVERIFY2(rating.record, who);
            const RatingRecord &record = *rating.record;
            const Figures figures = RatingFixture::namedFigures(*rating.chain);
            // Recording changes no figure.
            QVERIFY2(producer < unrecorded.size() && figures == unrecorded.at(producer), who);
            for (const auto &[name, value] : figures) {
                // The last entry of a name has to equal the member the chain ends with. Both sides
                // are optional texts, so an empty figure must be recorded as empty and not as 0.
                const RatingRecord::Figure *recorded = lastFigure(record, name);
                QVERIFY2(recorded, qPrintable(name + " is not recorded for " + who));
                QVERIFY2(recorded->value == value, qPrintable(name + " differs for " + who));
            }
            // Every row once in each walk, from the last row to the first.
            for (const RatingRecord::Walk *walk :
                 {&record.plantedWalk, &record.plantedUpToOldestWalk, &record.insuredWalk}) {
                QCOMPARE(walk->rows.size(), record.rowCount);
                // With 12 rows, index 0 has to be row 12 and index 11 row 1, so no row is skipped
                // or visited twice.
                for (qsizetype i = 0; i < walk->rows.size(); ++i)
                    QCOMPARE(walk->rows.at(i).row, long(record.rowCount - i));
            }
            QCOMPARE(countedRows(record.plantedWalk), *rating.chain->ii_curr_plt_cnt);
            QCOMPARE(countedRows(record.insuredWalk), *rating.chain->ii_liab_cnt_curr);
            QVERIFY2(record.display, who);
            QCOMPARE(record.display->branch, branchOfStatus.value(rating.status));
            QCOMPARE(record.display->suggested_rate, rating.decision.suggested_rate);
            branches << record.display->branch;
        }();
        ++producer;
        // A failed check stops the batch at the first faulty producer instead of repeating the
        // failure for the others.
        return !QTest::currentTestFailed();
    });
    QVERIFY2(outcome == ProducerBatch::Outcome::Done, qPrintable(recording.error()));
    // Catches a second run that ended early or rated fewer producers, which the comparison by
    // position alone would not show.
    QCOMPARE(producer, unrecorded.size());
    // The demo producers show every branch of the display.
    QCOMPARE(branches, (QSet<int>{1, 2, 3, 4}));
}

void RatingRecordTest::withoutRecordNothingIsRecorded()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = RatingFixture::historyOf(RatingFixture::ratedYears());
    CountyChain chain(rows, db, QStringLiteral("017"));
    RatingRecord record;
    chain.setRecord(&record);
    QVERIFY(chain.recalc());
    QVERIFY(!record.figures.isEmpty());
    // A later recalculation replaces the record; one without a record leaves it alone.
    const qsizetype figureCount = record.figures.size();
    // An unchanged number of figures proves that the record is cleared and filled anew; appending
    // would double it.
    QVERIFY(chain.recalc());
    QCOMPARE(record.figures.size(), figureCount);
    chain.setRecord(nullptr);
    // Another county makes any writing visible: a chain that still held the record would replace
    // "017" with "999" in it.
    chain.is_county_cd = QStringLiteral("999");
    QVERIFY(chain.recalc());
    QCOMPARE(record.county, "017");
    QCOMPARE(record.figures.size(), figureCount);
}

QTEST_GUILESS_MAIN(RatingRecordTest)
#include "tst_RatingRecord.moc"
