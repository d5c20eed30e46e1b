// The whole rating chain over small county tables, on each database engine.
#include "core/Clock.h"
#include "data/Globals.h"
#include "rating/HistoryRows.h"
#include "RatingFixture.h"
#include "rating/RatingChain.h"
#include "rating/RatingDisplay.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

using Outcome = RatingDisplay::Outcome;
Q_DECLARE_METATYPE(Outcome)

namespace {

using RatingFixture::addCounty;
using RatingFixture::CountyChain;

// Ten years with two losses, the history most of the expected figures below are worked out from.
HistoryRows ratedHistory()
{
    return RatingFixture::historyOf(RatingFixture::ratedYears());
}

HistoryRows evenHistory(int yield, int firstYear = 1990)
{
    return RatingFixture::historyOf(RatingFixture::evenYears(yield, firstYear));
}

// Every figure as text, by its name without prefix ("null" for null).
QStringList figuresOf(const RatingFigures &f)
{
    // Text makes the comparison strict about decimals as well: "0.060" and "0.0600" are equal
    // numbers but different results here. A null figure reads "null", so it cannot pass for 0.
    auto number = [](const auto &value) -> QString {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Decimal>)
            return value.isNull() ? QStringLiteral("null") : value.toString();
        else
            return value ? QString::number(*value) : QStringLiteral("null");
    };
    // The lists are compared as a whole, so the order here must match the expected list in
    // ratedProducer.
    return {
        "curr_plt_cnt=" + number(f.ii_curr_plt_cnt),
        "totyld_curr=" + number(f.ii_totyld_curr),
        "prev_plt_cnt=" + number(f.ii_prev_plt_cnt),
        "totyld_prev=" + number(f.ii_totyld_prev),
        "liab_cnt_curr=" + number(f.ii_liab_cnt_curr),
        "totlcr_curr=" + number(f.id_totlcr_curr),
        "aph_curr=" + number(f.ii_aph_curr),
        "aph_prev=" + number(f.ii_aph_prev),
        "guarantee_curr=" + number(f.ii_guarantee_curr),
        "corn_silage_tonscurr=" + number(f.id_corn_silage_tonscurr),
        "slcr_curr=" + number(f.id_slcr_curr),
        "curr_silage_r05=" + number(f.id_curr_silage_r05),
        "prev_silage_r05=" + number(f.id_prev_silage_r05),
        "silage_92_rate=" + number(f.id_silage_92_rate),
        "t_yield=" + number(f.id_t_yield),
        "aph_grain_92_ratecurr=" + number(f.id_aph_grain_92_ratecurr),
        "aph_grain_92_rateprev=" + number(f.id_aph_grain_92_rateprev),
        "curr_nisilage_rate=" + number(f.id_curr_nisilage_rate),
        "bushel_loss_formulacurr=" + number(f.id_bushel_loss_formulacurr),
        "comparison_formulacurr=" + number(f.id_comparison_formulacurr),
        "nonloss_yrs=" + number(f.ii_nonloss_yrs),
        "yield=" + number(f.ii_yield),
        "cupcap_curr=" + number(f.id_cupcap_curr),
        "max_increase=" + number(f.id_max_increase),
        "expire=" + (f.idt_expire.isValid() ? f.idt_expire.toString(Qt::ISODate) : QStringLiteral("null")),
    };
}

// The outcome also depends on the global gl_max_db_year as it stands at the time of the call, so
// build the chain first.
Outcome outcomeOf(const RatingChain &chain)
{
    return RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit).outcome;
}

} // namespace

// Most tests run on every engine through the backend rows, because the lookups are SQL whose
// ordering and error handling can differ between engines. Tests of notices and of empty histories
// use sqlite only.
class RatingChainTest : public QObject
{
    Q_OBJECT

private slots:
    // The fixed date keeps results that follow the calendar the same on whatever day the test
    // runs, among them the expiry date 1999-03-15.
    void init() { Clock::setToday(QDate(1999, 2, 1)); }
    // The empty date takes the fixed one away again, so it does not outlast the test.
    void cleanup() { Clock::setToday({}); }
    void ratedProducer_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void ratedProducer();
    void rangeBoundsMatch_data();
    void rangeBoundsMatch();
    void missingCountyRates_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void missingCountyRates();
    void countyWithoutTYield_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void countyWithoutTYield();
    void storedTYield_data();
    void storedTYield();
    void silageRatesKeptWhenCountyChanges_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void silageRatesKeptWhenCountyChanges();
    void firstMatchingRowInKeyOrder_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void firstMatchingRowInKeyOrder();
    void failedLookupLosesNoWork_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedLookupLosesNoWork();
    void emptyHistoryChangesNothing();
    void noticesReachTheOperator_data();
    void noticesReachTheOperator();
    void emptyYieldTotalsAreExplained_data();
    void emptyYieldTotalsAreExplained();
};

void RatingChainTest::ratedProducer()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("017")));
    // The history is declared before the chain that is built over it, so it is also destroyed
    // after it.
    const HistoryRows rows = ratedHistory();
    CountyChain chain(rows, db, QStringLiteral("017"));
    QVERIFY(chain.recalc());

    // The figures can be followed by hand. The losses 0.25 and 0.10 make 0.35, over ten years
    // 0.035. APH 121 times 0.15 is 18.15 tons, in the band 15 to 19.95 with rate 0.04, and 0.04
    // times 1.5 is 0.0600. The comparison is 0.060 * 0.040 / 0.050 = 0.0480, and 0.0480 / 0.65
    // gives 0.0738. The previous figures stop at 1997: eight years, 930 / 8 = 116.
    const QStringList expected{
        "curr_plt_cnt=10", "totyld_curr=1211", "prev_plt_cnt=8", "totyld_prev=930", "liab_cnt_curr=10",
        "totlcr_curr=0.35", "aph_curr=121", "aph_prev=116", "guarantee_curr=78", "corn_silage_tonscurr=18.15",
        "slcr_curr=0.035", "curr_silage_r05=0.060", "prev_silage_r05=0.050", "silage_92_rate=0.050", "t_yield=100",
        "aph_grain_92_ratecurr=0.040", "aph_grain_92_rateprev=0.040", "curr_nisilage_rate=0.0600",
        "bushel_loss_formulacurr=0.03217948717948717948717948717948718", "comparison_formulacurr=0.0480",
        "nonloss_yrs=8", "yield=100", "cupcap_curr=0.0480", "max_increase=0.0738",
        "expire=1999-03-15"};
    QCOMPARE(figuresOf(chain), expected);
    // A complete calculation has nothing to explain to the operator.
    QVERIFY(chain.notices().isEmpty());

    const auto decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit);
    QCOMPARE(decision.outcome, Outcome::Rated);
    QCOMPARE(decision.suggested_rate, "1999  Rate @ 75% Coverage level = 0.0738");
    // The two labels are optional. A missing one turns into an empty text here and fails the
    // comparison instead of being read without a value.
    QCOMPARE(decision.t_yield_t.value_or(QString()), "1999 T-Yield = 100");
    QCOMPARE(decision.aph_t.value_or(QString()), "121");
}

// Each row puts the APH on or next to the edge of a band, and repeats that for every engine. Both
// ends of a band belong to it.
void RatingChainTest::rangeBoundsMatch_data()
{
    TestDatabase::addBackendColumn();
    QTest::addColumn<int>("aph");
    QTest::addColumn<QString>("grainRate");
    QTest::addColumn<QString>("silageLimit");
    for (const QString &backend : TestDatabase::backends()) {
        // The byte array must stay in a variable, because name points into it. Taken from a
        // temporary, the pointer would be invalid by the first addRow.
        const QByteArray nameText = backend.toUtf8();
        const char *name = nameText.constData();
        // Bushel bounds 99|100, 123|124; silage-ton bounds 14.99|15, 19.95|20.
        QTest::addRow("APH 99, 14.85 tons/%s", name) << backend << 99 << "0.030" << "0.0450";
        // 100 times 0.15 is exactly 15.00 tons, so this row tests the lower bound of a grain band
        // and of a silage band at once. The silage rate 0.04 times 1.5 gives 0.0600.
        QTest::addRow("APH 100 on a low bound, 15.00 tons on a low bound/%s", name) << backend << 100 << "0.040"
                                                                                    << "0.0600";
        QTest::addRow("APH 123 on a high bound/%s", name) << backend << 123 << "0.040" << "0.0600";
        QTest::addRow("APH 124 on a low bound/%s", name) << backend << 124 << "0.050" << "0.0600";
        // 133 times 0.15 is 19.95 tons, the last value of the middle band. One bushel more gives
        // 20.10 tons and the rate 0.05, so 0.0750.
        QTest::addRow("19.95 tons on a high bound/%s", name) << backend << 133 << "0.050" << "0.0600";
        QTest::addRow("20.10 tons/%s", name) << backend << 134 << "0.050" << "0.0750";
    }
}

void RatingChainTest::rangeBoundsMatch()
{
    QFETCH(QString, backend);
    QFETCH(int, aph);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("017")));
    // The years run from 1988 to 1997, so none lies after the older rate year. The current and the
    // previous APH rest on the same ten years and must be equal.
    const HistoryRows rows = evenHistory(aph, 1988);
    CountyChain chain(rows, db, QStringLiteral("017"));
    QVERIFY(chain.recalc());
    // The expected value is wrapped because QCOMPARE wants the same type on both sides.
    QCOMPARE(chain.ii_aph_curr, std::optional<std::int16_t>(aph));
    QCOMPARE(chain.ii_aph_prev, std::optional<std::int16_t>(aph));
    // QTEST compares with the named column of the current row, so these columns need no QFETCH.
    QTEST(chain.id_aph_grain_92_ratecurr.toString(), "grainRate");
    QTEST(chain.id_aph_grain_92_rateprev.toString(), "grainRate");
    QTEST(chain.id_curr_nisilage_rate.toString(), "silageLimit");
}

void RatingChainTest::missingCountyRates()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = ratedHistory();
    // The tables hold rates for county 017 only, so every lookup for 999 comes back without a row.
    CountyChain chain(rows, db, QStringLiteral("999"));
    // Missing rates do not make recalc fail. It returns true, and the gaps show in the figures and
    // in the outcome.
    QVERIFY(chain.recalc());
    // The history figures do not need the county, so the losses still give 0.035 a year, and 0.035
    // / 0.65 is the 0.0538 checked below.
    const QStringList figures = figuresOf(chain);
    for (const char *figure : {"curr_silage_r05=0", "prev_silage_r05=0", "silage_92_rate=0", "t_yield=0",
                               "aph_grain_92_ratecurr=0", "aph_grain_92_rateprev=0", "curr_nisilage_rate=0.0",
                               "comparison_formulacurr=0", "yield=0"})
        QVERIFY2(figures.contains(QLatin1String(figure)), figure);
    // The loss-based rate still gives a suggested rate, but without county rates it is not shown.
    QCOMPARE(chain.id_max_increase.toString(), "0.0538");
    QCOMPARE(outcomeOf(chain), Outcome::MissingRates);
}

void RatingChainTest::countyWithoutTYield()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // The last argument leaves out the T-yield row, while all the rates are there. The T-yield is
    // thus the only thing that can stop the rating.
    QVERIFY(addCounty(db, QStringLiteral("019"), false));
    const HistoryRows rows = ratedHistory();
    CountyChain chain(rows, db, QStringLiteral("019"));
    QVERIFY(chain.recalc());
    // No row at all counts as 0. A row whose T-yield is NULL stays null instead, as storedTYield
    // shows.
    QCOMPARE(chain.id_t_yield.toString(), "0");
    QCOMPARE(chain.ii_yield, std::optional<std::int16_t>(0));
    // Without a T-yield no agreement may offer a yield of 0.
    const auto decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit);
    QCOMPARE(decision.outcome, Outcome::MissingRates);
    // The display names the figure that is missing, so the operator learns that it is the T-yield
    // and not a rate.
    QCOMPARE(decision.missingFigure, std::optional<RatingNotice>(RatingNotice::NoTYield));
    QVERIFY(!decision.t_yield_t);
}

void RatingChainTest::storedTYield_data()
{
    TestDatabase::addBackendColumn();
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("tYield");
    for (const QString &backend : TestDatabase::backends()) {
        const QByteArray nameText = backend.toUtf8();
        const char *name = nameText.constData();
        // The stored value is divided by 0.15: 15 / 0.15 = 100, and 10 / 0.15 = 66.67, which is
        // rounded to 67.
        QTest::addRow("15 gives 100/%s", name) << backend << "15" << "100";
        QTest::addRow("10 gives 66.67 and so 67/%s", name) << backend << "10" << "67";
        QTest::addRow("10.5 gives 70/%s", name) << backend << "10.5" << "70";
        QTest::addRow("0 gives 0/%s", name) << backend << "0" << "0";
        // The empty expected text is what toString() gives for a null figure, so this row differs
        // from the one that expects "0".
        QTest::addRow("an empty T-yield stays empty/%s", name) << backend << "NULL" << "";
    }
}

void RatingChainTest::storedTYield()
{
    QFETCH(QString, backend);
    QFETCH(QString, stored);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("021"), false));
    // The text goes into the statement without quotes, so "NULL" arrives as an SQL null and "10.5"
    // as a number.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO t_yield (state_code, county_code, t_yield) VALUES ('46', '021', %1)")
                        .arg(stored)));
    const HistoryRows rows = ratedHistory();
    CountyChain chain(rows, db, QStringLiteral("021"));
    QVERIFY(chain.recalc());
    QTEST(chain.id_t_yield.toString(), "tYield");
}

void RatingChainTest::silageRatesKeptWhenCountyChanges()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows = ratedHistory();
    CountyChain chain(rows, db, QStringLiteral("017"));
    QVERIFY(chain.recalc());
    // The first pass has to be rated, so that the second starts with real figures in every field.
    QCOMPARE(outcomeOf(chain), Outcome::Rated);

    // The same chain is used again. A new one would have no earlier rates to keep, and the
    // difference between the lookups would not show.
    chain.is_county_cd = QStringLiteral("999");
    QVERIFY(chain.recalc());
    // Lookups 1 and 2 find nothing and keep the previous county's rates; the
    // others start from 0, and without a base-year silage rate the comparison
    // rate is not recomputed.
    QCOMPARE(chain.id_curr_silage_r05.toString(), "0.060");
    QCOMPARE(chain.id_prev_silage_r05.toString(), "0.050");
    QCOMPARE(chain.id_silage_92_rate.toString(), "0");
    QCOMPARE(chain.id_t_yield.toString(), "0");
    QCOMPARE(chain.id_aph_grain_92_ratecurr.toString(), "0");
    // This is the value of county 017, 0.060 * 0.040 / 0.050, left standing from the first pass.
    QCOMPARE(chain.id_comparison_formulacurr.toString(), "0.0480");
    // The kept rates must not make county 999 look rated: the figures that went to 0 decide the
    // outcome.
    QCOMPARE(outcomeOf(chain), Outcome::MissingRates);
}

void RatingChainTest::firstMatchingRowInKeyOrder()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // Rows inserted against their key order, so that insertion order cannot decide.
    const QString rate = QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, "
                                        "type_code, practice_code, coverage, r_span, low_aph, high_aph, rate) "
                                        "VALUES ('46', '023', ");
    const QString base = QStringLiteral("INSERT INTO tuvary_92 (state_code, county_code, type_code, practice_code, "
                                        "r_span, low_aph, high_aph, rate_coverage_65) VALUES ('46', '023', ");
    // Both rate years get the same rows, so the current and the previous lookup face the same
    // choice.
    for (const char *year : {"1997", "1999"}) {
        QVERIFY(db.exec(rate + year + ", '028', '003', 0.65, 'R05', 0, 0, 0.09)"));
        QVERIFY(db.exec(rate + year + ", '026', '003', 0.75, 'R05', 0, 0, 0.07)"));
        QVERIFY(db.exec(rate + year + ", '026', '003', 0.65, 'R05', 0, 0, 0.06)"));
    }
    // APH 120 makes 18 tons, which lies in both this band and the next. The row with coverage 0.65
    // wins with 0.04 * 1.5 = 0.0600; this one would give 0.0750.
    QVERIFY(db.exec(rate + "1999, '016', '003', 0.75, 'R10', 0, 99, 0.05)"));
    QVERIFY(db.exec(rate + "1999, '016', '003', 0.65, 'R20', 10, 30, 0.04)"));
    QVERIFY(db.exec(base + "'028', '003', 'R05', 0, 0, 9)"));
    QVERIFY(db.exec(base + "'026', '003', 'R05', 0, 0, 6)"));
    QVERIFY(db.exec(base + "'029', '003', 'R05', 0, 200, 9)"));
    // 120 bushels fall into this band and into the one from 0 to 150 below. The lower low_aph
    // comes first, so the stored 8 is expected as 0.080 and not the 7.
    QVERIFY(db.exec(base + "'016', '003', 'R05', 100, 200, 7)"));
    QVERIFY(db.exec(base + "'016', '003', 'R05', 0, 150, 8)"));
    // Two T-yields for one county: 20 would give 133, while the expected 100 comes from 15.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO t_yield (state_code, county_code, t_yield) VALUES ('46', '023', 20)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO t_yield (state_code, county_code, t_yield) VALUES ('46', '023', 15)")));
    const HistoryRows rows = evenHistory(120);
    CountyChain chain(rows, db, QStringLiteral("023"));
    QVERIFY(chain.recalc());
    QCOMPARE(chain.id_curr_silage_r05.toString(), "0.060");        // type 026 before 028, coverage 0.65 before 0.75
    QCOMPARE(chain.id_prev_silage_r05.toString(), "0.060");
    QCOMPARE(chain.id_silage_92_rate.toString(), "0.060");         // type 026 before 028
    QCOMPARE(chain.id_t_yield.toString(), "100");                  // the smaller stored T-yield, 15
    QCOMPARE(chain.id_aph_grain_92_ratecurr.toString(), "0.080");  // type 016, then the lower low_aph
    QCOMPARE(chain.id_curr_nisilage_rate.toString(), "0.0600"); // coverage 0.65 before 0.75
}

void RatingChainTest::failedLookupLosesNoWork()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCounty(db, QStringLiteral("017")));
    // Dropping the table makes the lookup end in an SQL error, which is a different case from a
    // table without a matching row.
    QVERIFY(db.exec(QStringLiteral("DROP TABLE t_yield")));
    // The drop is committed by itself, so the insert further down is the only pending work when
    // the lookup fails.
    QVERIFY(db.connection().commit());
    const HistoryRows rows = ratedHistory();
    CountyChain chain(rows, db, QStringLiteral("017"));
    // Unsaved work on the connection when the lookup of the T-yield fails.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code) "
                                   "VALUES ('123456789', '46', '017')")));
    // PostgreSQL refuses every further statement in a transaction after an error, until it is
    // rolled back at least to a savepoint. The chain must therefore contain the failure without
    // rolling back the caller's insert.
    QVERIFY(chain.recalc());
    // The failed lookup counts as no row; the lookups after it still answer.
    QCOMPARE(chain.id_t_yield.toString(), "0");
    QCOMPARE(chain.id_aph_grain_92_ratecurr.toString(), "0.040");
    QCOMPARE(chain.id_curr_nisilage_rate.toString(), "0.0600");
    // A commit that succeeds is not enough, since the insert could have been undone before it. The
    // count below proves that the row is still there.
    QVERIFY2(db.connection().commit(), lastErrorOf(db.connection()));
    QSqlQuery count(db.connection().database());
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM producer_info")));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
}

void RatingChainTest::emptyHistoryChangesNothing()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    const HistoryRows rows;
    CountyChain chain(rows, db, QStringLiteral("017"));
    // A figure is set by hand, because an untouched chain could be reset without any visible
    // difference.
    chain.id_max_increase = Decimal::fromString(QStringLiteral("0.0923"));
    const QStringList before = figuresOf(chain);
    RecordingMessages messages;
    // An empty history is the case where recalc returns false. It shows no message of its own: the
    // worksheet tells the operator that there are no rows.
    QVERIFY(!chain.recalc());
    QCOMPARE(figuresOf(chain), before);
    QVERIFY(messages.shown.isEmpty());
}

void RatingChainTest::noticesReachTheOperator_data()
{
    // "notices" lists what the chain records, and "lines" what the operator sees of it. The two
    // differ when showing is switched off.
    QTest::addColumn<int>("firstYear");
    QTest::addColumn<int>("acres");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("suggestedRate");

    const QString noPlanted = ratingNoticeText(RatingNotice::NoPlantedYear);
    const QString noneUpToOldest = ratingNoticeText(RatingNotice::NoPlantedYearUpToOldestRateYear);
    // Without any planted year there is also none up to the oldest rate year, so both notices are
    // due, the general one first.
    const QStringList bothCodes{"no_planted_year", "no_planted_year_up_to_oldest_rate_year"};
    // The history has only 1998 and 1999, both after the rate year 1997, so the previous figures
    // have no year to rest on. The current ones still give a rate: APH 150 has the grain rate
    // 0.050, 0.060 * 0.050 / 0.050 = 0.060, and 0.060 / 0.65 is 0.0923.
    QTest::newRow("history starts after the oldest rate year")
        << 1998 << 100 << true << QStringList{"no_planted_year_up_to_oldest_rate_year"}
        << QStringList{noneUpToOldest} << "0.0923";
    QTest::newRow("no planted year") << 1990 << 0 << true << bothCodes << QStringList{noPlanted, noneUpToOldest}
                                     << "null";
    QTest::newRow("kept for the caller") << 1990 << 0 << false << bothCodes << QStringList() << "null";
}

void RatingChainTest::noticesReachTheOperator()
{
    QFETCH(int, firstYear);
    QFETCH(int, acres);
    QFETCH(bool, shown);
    QFETCH(QStringList, lines);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    HistoryRows rows;
    // Every year has a yield of 150, but with 0 acres it does not count as planted. The acres
    // alone decide between the cases.
    for (int year = firstYear; year <= 1999; ++year)
        rows.append({double(year), 10000, 0, double(acres), 150});
    CountyChain chain(rows, db, QStringLiteral("017"));
    // With showing switched off the notices stay available through notices(), and no message
    // appears.
    chain.setNoticesShown(shown);
    RecordingMessages messages;
    QVERIFY(chain.recalc());
    QStringList codes;
    for (RatingNotice notice : chain.notices())
        codes << ratingNoticeCode(notice);
    QTEST(codes, "notices");
    if (lines.isEmpty()) {
        QVERIFY(messages.shown.isEmpty());
    } else {
        // Two notices share one message, one on each line, so the operator has a single box to
        // close.
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.first().title, "Recalculate");
        QCOMPARE(messages.shown.first().text.split(QLatin1Char('\n')), lines);
    }
    // The null is spelled out, so an empty rate cannot be mistaken for a rate of 0.
    QTEST(chain.id_max_increase.isNull() ? QStringLiteral("null") : chain.id_max_increase.toString(),
          "suggestedRate");
    // Whatever figure stayed empty, the producer is not shown as rated.
    QCOMPARE(outcomeOf(chain), Outcome::MissingRates);
}

void RatingChainTest::emptyYieldTotalsAreExplained_data()
{
    QTest::addColumn<std::optional<double>>("yield"); // of the newest year
    QTest::addColumn<QString>("notice");
    QTest::newRow("planted year without a yield") << std::optional<double>() << "planted_year_without_yield";
    // The total is kept as a whole number of limited size. 1e300 cannot be held in it and has to
    // be caught before the conversion.
    QTest::newRow("a yield no crop has") << std::optional<double>(1e300) << "yield_out_of_range";
}

void RatingChainTest::emptyYieldTotalsAreExplained()
{
    QFETCH(std::optional<double>, yield);
    QFETCH(QString, notice);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(addCounty(db, QStringLiteral("017")));
    QList<HistoryRows::Row> years = RatingFixture::ratedYears();
    // Only 1999 is changed, the newest year, which counts in the current totals.
    years.last().yield = yield;
    const HistoryRows rows = RatingFixture::historyOf(years);
    CountyChain chain(rows, db, QStringLiteral("017"));
    chain.setNoticesShown(false);
    QVERIFY(chain.recalc());
    // One unusable year empties the whole total. Leaving that year out would give an APH that
    // looks right but rests on nine years.
    QVERIFY(!chain.ii_totyld_curr);
    QVERIFY(!chain.ii_aph_curr);
    QStringList codes;
    for (RatingNotice each : chain.notices())
        codes << ratingNoticeCode(each);
    // Other notices may come with the expected one, so the test asks only that it is among them,
    // and lists all the codes on failure.
    QVERIFY2(codes.contains(notice), qPrintable(codes.join(QLatin1Char(' '))));
    const auto decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit);
    QCOMPARE(decision.outcome, Outcome::MissingRates);
    // The display reports the missing APH, the figure the empty total leads to, while the notice
    // above explains the cause.
    QCOMPARE(decision.missingFigure, std::optional<RatingNotice>(RatingNotice::NoAph));
}

// The chain and its display decision need no widgets, so a core application without a GUI is
// enough.
QTEST_GUILESS_MAIN(RatingChainTest)
#include "tst_RatingChain.moc"
