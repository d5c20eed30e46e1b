// The calculating steps of the rating chain, one table of cases each. None of
// them touches the database, so the chain runs on a connection that is never
// opened.
#include "core/Clock.h"
#include "data/Connection.h"
#include "data/Globals.h"
#include "rating/HistoryRows.h"
#include "rating/RatingChain.h"

#include <QTest>

using Row = HistoryRows::Row;
using Rows = QList<Row>;
// Makes the row type known to Qt's meta types, so lists of it can be columns of the test tables.
Q_DECLARE_METATYPE(Row)

namespace {

// Shorthand for an empty database field, kept apart from 0 because the steps treat the two
// differently.
constexpr std::optional<double> none = std::nullopt;

// Leaves liability and indemnity empty, so such a row cannot count as an insured year and the
// expected insured count stays 0.
Row planted(std::optional<double> year, std::optional<double> acres, std::optional<double> yield)
{
    return {year, none, none, acres, yield};
}

// The counterpart without acres or yield: these rows add to the loss cost ratios but not to the
// planted counts or yield totals.
Row insured(double year, std::optional<double> liability, std::optional<double> indemnity)
{
    return {year, liability, indemnity, none, none};
}

// Ten planted years in ascending order, 1990 to 1999, with the given yields.
Rows tenYears(const QList<double> &yields)
{
    // The year comes from the position, so a shorter list simply gives fewer years; three yields
    // make 1990 to 1992.
    Rows rows;
    for (qsizetype i = 0; i < yields.size(); ++i)
        rows << planted(1990 + double(i), 100, yields.at(i));
    return rows;
}

HistoryRows historyOf(const Rows &rows)
{
    // Keeps the order of the list, so a case has to name its years from oldest to newest for the
    // last row to be the newest.
    HistoryRows history;
    for (const Row &row : rows)
        history.append(row);
    return history;
}

template <typename Whole>
QString text(std::optional<Whole> value)
{
    // Writes an empty value as "null", so a table can tell "nothing calculated" from a calculated
    // 0.
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString text(const Decimal &value)
{
    // The decimal text also shows trailing zeros, which lets a case demand "18.30" or "1.0000" and
    // so check the number of places too.
    return value.isNull() ? QStringLiteral("null") : value.toString();
}

Decimal decimal(const QString &text)
{
    // Reads the number straight from its text. Going through a double would bring in binary error
    // and spoil cases that lie exactly on a rounding limit.
    return text == QLatin1String("null") ? Decimal() : Decimal::fromString(text);
}

template <typename Whole>
std::optional<Whole> whole(const QString &text)
{
    // The conversion does not check the range, so the text in a table has to fit the type asked
    // for; the total of 400000 is read as 64 bits for that reason.
    if (text == QLatin1String("null"))
        return std::nullopt;
    return Whole(text.toLongLong());
}

QStringList codesOf(const QList<RatingNotice> &notices)
{
    // Keeps the order in which the notices were raised, so the expected lists check the sequence
    // as well.
    QStringList codes;
    for (RatingNotice notice : notices)
        codes << ratingNoticeCode(notice);
    return codes;
}

std::optional<std::int16_t> year(int value)
{
    // The table column is a plain int and cannot be empty, so a negative number stands for an
    // absent year.
    return value < 0 ? std::nullopt : std::optional<std::int16_t>(value);
}

} // namespace

// Each test puts the inputs of one step into the chain's public members, calls that step alone and
// reads the members it leaves. This bypasses recalc and its lookups, so a case can set up values
// that no rate table would have to supply.
class RatingStepsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void rowFunctions_data();
    void rowFunctions();
    void aphCalcs_data();
    void aphCalcs();
    void secondaryFunctions_data();
    void secondaryFunctions();
    void yield_data();
    void yield();
    void cupcapAndFinal_data();
    void cupcapAndFinal();
    void expire_data();
    void expire();
    void expireInWords_data();
    void expireInWords();

private:
    // The chain's constructor asks for a connection. This one serves all tests, and a step that
    // queries the database cannot be tested with it.
    Connection m_unopened;
};

void RatingStepsTest::cleanup()
{
    // The day, the oldest rate year and the sales closing date live outside the chain. They are
    // reset after every table row, because a value left behind would change the next case.
    Clock::setToday({});
    gl_min_db_year = std::nullopt;
    gd_sales_closing = QDate();
}

void RatingStepsTest::rowFunctions_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("oldestRateYear"); // -1 for null
    QTest::addColumn<int>("currCount");
    QTest::addColumn<QString>("currTotal");
    QTest::addColumn<int>("prevCount");
    QTest::addColumn<QString>("prevTotal");
    QTest::addColumn<int>("liabCount");
    QTest::addColumn<QString>("lossCostRatios");

    // The yields run from 100.9 in 1988 to 111.9 in 1999. The ten newest, cut to whole bushels,
    // are 102 to 111 and add up to 1065; up to 1997 they are 100 to 109, which gives 1045.
    // Rounding up would add 10 to each total.
    Rows twelve;
    for (int y = 1988; y <= 1999; ++y)
        twelve << planted(y, 100, 100 + (y - 1988) + 0.9);
    QTest::newRow("twelve planted years: the ten newest") << twelve << 1997 << 10 << "1065" << 10 << "1045" << 0
                                                          << "0";

    Rows fourteen;
    for (int y = 1986; y <= 1999; ++y) {
        // The four unplanted years carry a yield of 500, so counting even one of them would show
        // in the total at once; the ten planted years give 10 × 100 = 1000.
        const bool fallow = y == 1990 || y == 1993 || y == 1996 || y == 1999;
        fourteen << planted(y, fallow ? 0 : 80, fallow ? 500 : 100);
    }
    QTest::newRow("unplanted rows take no place") << fourteen << 1999 << 10 << "1000" << 10 << "1000" << 0 << "0";

    // Only acres above 0 make a planted year, so the two yields of 200 stay out and the total is
    // 100.
    QTest::newRow("empty or negative acres are not planted")
        << Rows{planted(1997, none, 200), planted(1998, -5, 200), planted(1999, 10, 100)} << 1999 << 1 << "100" << 1
        << "100" << 0 << "0";
    // 150 + 140 + 99 = 389. Cutting the sum 391.24 only at the end would give 391.
    QTest::newRow("yields are cut to whole bushels before summing")
        << Rows{planted(1997, 10, 150.75), planted(1998, 10, 140.5), planted(1999, 10, 99.99)} << 1999 << 3 << "389"
        << 3 << "389" << 0 << "0";
    // Without a matching year the total is 0 and not empty, in contrast to a planted year whose
    // yield is missing.
    QTest::newRow("no year up to the oldest rate year")
        << Rows{planted(1998, 10, 100), planted(1999, 10, 120)} << 1997 << 2 << "220" << 0 << "0" << 0 << "0";
    // 2030 is not refused for lying ahead; it counts among the current years and drops out only
    // where the limit 1997 applies.
    QTest::newRow("a future year counts among the newest")
        << Rows{planted(1996, 10, 100), planted(2030, 10, 120)} << 1997 << 2 << "220" << 1 << "100" << 0 << "0";
    // One missing yield makes the whole total empty while the count still includes that year, so
    // 220 over 3 years is not mistaken for a real average.
    QTest::newRow("a planted year without yield empties the total")
        << Rows{planted(1997, 10, 100), planted(1998, 10, none), planted(1999, 10, 120)} << 1999 << 3 << "null" << 3
        << "null" << 0 << "0";
    // The row without a year is planted, so the current total is 90 + 100 = 190, but its year
    // cannot be compared with 1997.
    QTest::newRow("a row without year never counts up to the oldest rate year")
        << Rows{planted(1995, 10, 90), planted(none, 10, 100)} << 1997 << 2 << "190" << 1 << "90" << 0 << "0";
    // With no limit to compare against, no year counts as lying up to it, and the second count and
    // total stay 0.
    QTest::newRow("no oldest rate year") << Rows{planted(1995, 10, 90)} << -1 << 1 << "90" << 0 << "0" << 0 << "0";
    // Ten times 30000 is 300000, far more than the 32767 a signed 16-bit number holds.
    QTest::newRow("large yields widen the total")
        << tenYears({30000.5, 30000.5, 30000.5, 30000.5, 30000.5, 30000.5, 30000.5, 30000.5, 30000.5, 30000.5})
        << 1999 << 10 << "300000" << 10 << "300000" << 0 << "0";

    // A liability above 0 makes an insured year, so 1995, 1996 and 1999 count. Only 1995 adds a
    // ratio, 2500 / 10000 = 0.25; the empty indemnity of 1999 counts the year but adds nothing.
    QTest::newRow("loss cost ratios of insured loss years")
        << Rows{insured(1995, 10000, 2500), insured(1996, 10000, 0), insured(1997, 0, 500), insured(1998, none, 500),
                insured(1999, 10000, none)}
        << 1999 << 0 << "0" << 0 << "0" << 3 << "0.25";
    Rows elevenInsured;
    // The loss in 1989 would add 0.5, but that year is the eleventh; only 1000 / 10000 = 0.1 from
    // 1999 remains.
    for (int y = 1989; y <= 1999; ++y)
        elevenInsured << insured(y, 10000, y == 1989 ? 5000 : y == 1999 ? 1000 : 0);
    QTest::newRow("eleven insured years: the oldest loss is not summed")
        << elevenInsured << 1999 << 0 << "0" << 0 << "0" << 10 << "0.1";
    // 1000 / 3000 has no end, and the ratio is kept to fifteen digits, much shorter than a full
    // decimal quotient.
    QTest::newRow("a ratio keeps fifteen significant digits")
        << Rows{insured(1999, 3000, 1000)} << 1999 << 0 << "0" << 0 << "0" << 1 << "0.333333333333333";
}

void RatingStepsTest::rowFunctions()
{
    QFETCH(Rows, rows);
    QFETCH(int, oldestRateYear);
    // The step compares years with this global, so it has to be set before the step runs.
    gl_min_db_year = year(oldestRateYear);
    const HistoryRows history = historyOf(rows);
    RatingChain chain(history, m_unopened);
    chain.wf_row_functions();
    // An empty count turns into -1, which no case expects, so a count that was not set fails
    // instead of passing as 0.
    QTEST(int(chain.ii_curr_plt_cnt.value_or(-1)), "currCount");
    QTEST(text(chain.ii_totyld_curr), "currTotal");
    QTEST(int(chain.ii_prev_plt_cnt.value_or(-1)), "prevCount");
    QTEST(text(chain.ii_totyld_prev), "prevTotal");
    QTEST(int(chain.ii_liab_cnt_curr.value_or(-1)), "liabCount");
    QTEST(text(chain.id_totlcr_curr), "lossCostRatios");
}

// The current total feeds the APH, and the APH feeds the guarantee and the silage tons; the total
// up to the oldest rate year gives only its own APH.
void RatingStepsTest::aphCalcs_data()
{
    QTest::addColumn<QString>("totalCurr");
    QTest::addColumn<int>("countCurr");
    QTest::addColumn<QString>("totalPrev");
    QTest::addColumn<int>("countPrev");
    QTest::addColumn<int>("liabCount");
    QTest::addColumn<QString>("lossCostRatios");
    QTest::addColumn<QString>("aphCurr");
    QTest::addColumn<QString>("aphPrev");
    QTest::addColumn<QString>("guarantee");
    QTest::addColumn<QString>("silageTons");
    QTest::addColumn<QString>("averageLossCostRatio");
    QTest::addColumn<QStringList>("notices");

    // 612 / 5 = 122.4 is rounded to 122; 122 × 0.65 = 79.3 is cut to 79, and 122 × 0.15 = 18.30
    // keeps its two places.
    QTest::newRow("612 over five years") << "612" << 5 << "612" << 5 << 0 << "0" << "122" << "122" << "79" << "18.30"
                                         << "0" << QStringList();
    // The APH is rounded but the guarantee is cut: 122.6 becomes 123, while 123 × 0.65 = 79.95
    // stays 79.
    QTest::newRow("613 over five years rounds up")
        << "613" << 5 << "600" << 5 << 0 << "0" << "123" << "120" << "79" << "18.45" << "0" << QStringList();
    QTest::newRow("1234 over ten years") << "1234" << 10 << "1234" << 10 << 0 << "0" << "123" << "123" << "79"
                                         << "18.45" << "0" << QStringList();
    QTest::newRow("1220 over ten years") << "1220" << 10 << "1220" << 10 << 0 << "0" << "122" << "122" << "79"
                                         << "18.30" << "0" << QStringList();
    QTest::newRow("APH 100") << "1000" << 10 << "1000" << 10 << 0 << "0" << "100" << "100" << "65" << "15.00" << "0"
                             << QStringList();
    // 1225 / 10 = 122.5 has to become 123; rounding to the even digit would give 122. The second
    // total, 121.5, gives 122 either way.
    QTest::newRow("a half rounds away from zero") << "1225" << 10 << "1215" << 10 << 0 << "0" << "123" << "122"
                                                  << "79" << "18.45" << "0" << QStringList();
    // The ratios are averaged only from five insured years on, so a total of 2.5 over four years
    // still leaves 0.
    QTest::newRow("four insured years give no ratio")
        << "1000" << 10 << "1000" << 10 << 4 << "2.5" << "100" << "100" << "65" << "15.00" << "0" << QStringList();
    // The fifth year reaches that limit, and 0.5 / 5 = 0.1.
    QTest::newRow("five insured years average their ratios")
        << "1000" << 10 << "1000" << 10 << 5 << "0.5" << "100" << "100" << "65" << "15.00" << "0.1" << QStringList();
    // 1 × 0.65 is cut to 0, which is how a planted history can arrive at a guarantee of 0, a case
    // the secondary functions handle separately.
    QTest::newRow("APH 1 gives a guarantee of 0")
        << "1" << 1 << "1" << 1 << 0 << "0" << "1" << "1" << "0" << "0.15" << "0" << QStringList();
    // An empty total passes on as empty to the APH, the guarantee and the tons, and raises no
    // notice, because planted years do exist.
    QTest::newRow("a missing yield leaves the APH empty")
        << "null" << 3 << "null" << 3 << 0 << "0" << "null" << "null" << "null" << "null" << "0" << QStringList();
    // A count of 0 cannot divide, so both averages are empty and each one raises its own notice.
    QTest::newRow("no planted year") << "0" << 0 << "0" << 0 << 0 << "0" << "null" << "null" << "null" << "null"
                                     << "0"
                                     << QStringList{"no_planted_year", "no_planted_year_up_to_oldest_rate_year"};
    QTest::newRow("none up to the oldest rate year")
        << "1220" << 10 << "0" << 0 << 0 << "0" << "122" << "null" << "79" << "18.30" << "0"
        << QStringList{"no_planted_year_up_to_oldest_rate_year"};
    // 400000 / 10 = 40000 does not fit into 16 bits. The APH is left empty, the guarantee and the
    // tons follow it, and the APH up to the oldest rate year is still calculated as 100.
    QTest::newRow("an APH beyond 16 bits") << "400000" << 10 << "1000" << 10 << 0 << "0" << "null" << "100" << "null"
                                           << "null" << "0" << QStringList{"aph_out_of_range"};
}

void RatingStepsTest::aphCalcs()
{
    QFETCH(QString, totalCurr);
    QFETCH(int, countCurr);
    QFETCH(QString, totalPrev);
    QFETCH(int, countPrev);
    QFETCH(int, liabCount);
    QFETCH(QString, lossCostRatios);
    // The history is empty because this step works only from the totals and counts that are set
    // below.
    const HistoryRows history;
    RatingChain chain(history, m_unopened);
    chain.ii_totyld_curr = whole<std::int64_t>(totalCurr);
    chain.ii_curr_plt_cnt = std::int16_t(countCurr);
    chain.ii_totyld_prev = whole<std::int64_t>(totalPrev);
    chain.ii_prev_plt_cnt = std::int16_t(countPrev);
    chain.ii_liab_cnt_curr = std::int16_t(liabCount);
    chain.id_totlcr_curr = decimal(lossCostRatios);
    chain.wf_aph_calcs();
    QTEST(text(chain.ii_aph_curr), "aphCurr");
    QTEST(text(chain.ii_aph_prev), "aphPrev");
    QTEST(text(chain.ii_guarantee_curr), "guarantee");
    QTEST(text(chain.id_corn_silage_tonscurr), "silageTons");
    QTEST(text(chain.id_slcr_curr), "averageLossCostRatio");
    QTEST(codesOf(chain.notices()), "notices");
}

void RatingStepsTest::secondaryFunctions_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("guarantee");
    QTest::addColumn<QString>("silageRateR05");
    QTest::addColumn<QString>("baseSilageRate");
    QTest::addColumn<QString>("baseGrainRate");
    // The value the comparison rate holds before the step. It matters when the base-year silage
    // rate is 0 or empty, because the step then leaves it standing.
    QTest::addColumn<QString>("previousComparison");
    QTest::addColumn<QString>("bushelLossRate");
    QTest::addColumn<QString>("comparisonRate");
    QTest::addColumn<int>("nonlossYears");
    QTest::addColumn<QStringList>("notices");

    // An eleventh, older year with a large loss lies outside the ten newest.
    Rows example{planted(1989, 100, 10)};
    // Against a guarantee of 80 the losses are 10, 0.5 and 20, together 30.5; 30.5 / 10 / 80 =
    // 0.038125. The yield of exactly 80 is no loss, so seven years remain. The year 1989 would
    // have added another 70.
    example << tenYears({100, 70, 85.5, 79.5, 80, 120, 60, 95, 110, 90});
    QTest::newRow("the bushel-loss example") << example << "80" << "0.06" << "0.05" << "0.04" << "0" << "0.038125"
                                             << "0.048" << 7 << QStringList();
    QTest::newRow("no losses") << tenYears({100, 110, 120}) << "80" << "0.06" << "0.05" << "0.04" << "0" << "0"
                               << "0.048" << 3 << QStringList();
    // 80 − 79.9 in binary doubles is slightly less than 0.1; the exact decimal difference gives
    // 0.1 / 1 / 80 = 0.00125.
    QTest::newRow("a shortfall of 0.1 stays 0.1") << tenYears({79.9}) << "80" << "0.06" << "0.05" << "0.04" << "0"
                                                   << "0.00125" << "0.048" << 0 << QStringList();
    QTest::newRow("unplanted rows do not count")
        << Rows{planted(1998, 0, 10), planted(1999, 100, 100)} << "80" << "0.06" << "0.05" << "0.04" << "0" << "0"
        << "0.048" << 1 << QStringList();
    // The year without yield still counts as planted, so it halves the average loss: 10 / 2 / 80 =
    // 0.0625. It is also the one non-loss year.
    QTest::newRow("a planted year without yield is no loss")
        << Rows{planted(1998, 100, 70), planted(1999, 100, none)} << "80" << "0.06" << "0.05" << "0.04" << "0"
        << "0.0625" << "0.048" << 1 << QStringList();
    // The rate growth divides by the base-year silage rate, so with 0 the comparison is not
    // calculated and the earlier 0.07 remains.
    QTest::newRow("no base-year silage rate keeps the comparison rate")
        << tenYears({100}) << "80" << "0.06" << "0" << "0.04" << "0.07" << "0" << "0.07" << 1 << QStringList();
    QTest::newRow("an empty base-year silage rate keeps it too")
        << tenYears({100}) << "80" << "0.06" << "null" << "0.04" << "0.07" << "0" << "0.07" << 1 << QStringList();
    // No yield lies below 0, so both years are non-loss years, but the rate would divide by the
    // guarantee and is left empty with a notice.
    QTest::newRow("a guarantee of 0") << tenYears({0.5, 0.4}) << "0" << "0.06" << "0.05" << "0.04" << "0" << "null"
                                      << "0.048" << 2 << QStringList{"zero_guarantee"};
    // Nothing can fall below an empty guarantee, so again no year is a loss; the rate is empty
    // too, but this time without a notice.
    QTest::newRow("an empty guarantee") << tenYears({50, 60}) << "null" << "0.06" << "0.05" << "0.04" << "0"
                                        << "null" << "0.048" << 2 << QStringList();
    // With no planted year there is no average loss to form, hence the empty rate and the notice;
    // the comparison rate does not depend on the history and is still calculated.
    QTest::newRow("no planted year") << Rows{planted(1999, 0, 100)} << "null" << "0.06" << "0.05" << "0.04" << "0"
                                     << "null" << "0.048" << 0 << QStringList{"no_planted_year"};
}

void RatingStepsTest::secondaryFunctions()
{
    QFETCH(Rows, rows);
    QFETCH(QString, guarantee);
    QFETCH(QString, silageRateR05);
    QFETCH(QString, baseSilageRate);
    QFETCH(QString, baseGrainRate);
    QFETCH(QString, previousComparison);
    const HistoryRows history = historyOf(rows);
    RatingChain chain(history, m_unopened);
    chain.ii_guarantee_curr = whole<std::int16_t>(guarantee);
    chain.id_curr_silage_r05 = decimal(silageRateR05);
    chain.id_silage_92_rate = decimal(baseSilageRate);
    chain.id_aph_grain_92_ratecurr = decimal(baseGrainRate);
    // Set beforehand so that a case can tell whether the step replaced the value or kept it.
    chain.id_comparison_formulacurr = decimal(previousComparison);
    chain.wf_secondary_functions();
    QTEST(text(chain.id_bushel_loss_formulacurr), "bushelLossRate");
    QTEST(text(chain.id_comparison_formulacurr), "comparisonRate");
    QTEST(int(chain.ii_nonloss_yrs.value_or(-1)), "nonlossYears");
    QTEST(codesOf(chain.notices()), "notices");
}

// The result is the smaller of the two yields, but only when both are there; an empty one is not
// passed over in favour of the other.
void RatingStepsTest::yield_data()
{
    QTest::addColumn<QString>("tYield");
    QTest::addColumn<QString>("aph");
    QTest::addColumn<QString>("agreementYield");

    QTest::newRow("the T-yield is smaller") << "100" << "123" << "100";
    QTest::newRow("the APH is smaller") << "130" << "123" << "123";
    // A T-yield of 0, as a lookup without a row leaves it, is taken as a number and wins as the
    // smaller one.
    QTest::newRow("no T-yield row") << "0" << "123" << "0";
    QTest::newRow("empty T-yield") << "null" << "123" << "null";
    QTest::newRow("empty APH") << "100" << "null" << "null";
}

void RatingStepsTest::yield()
{
    QFETCH(QString, tYield);
    QFETCH(QString, aph);
    const HistoryRows history;
    RatingChain chain(history, m_unopened);
    chain.id_t_yield = decimal(tYield);
    chain.ii_aph_curr = whole<std::int16_t>(aph);
    chain.wf_yield();
    QTEST(text(chain.ii_yield), "agreementYield");
}

void RatingStepsTest::cupcapAndFinal_data()
{
    QTest::addColumn<QString>("bushelLossRate");
    QTest::addColumn<QString>("averageLossCostRatio");
    QTest::addColumn<QString>("comparisonRate");
    QTest::addColumn<QString>("silageRateLimit");
    QTest::addColumn<QString>("combinedRate");
    QTest::addColumn<QString>("suggestedRate");

    // The loss side is the larger of 0.038125 and 0.1, the other side the smaller of 0.048 and
    // 0.06; 0.1 wins, and 0.1 / 0.65 = 0.15384... gives 0.1538.
    QTest::newRow("losses decide") << "0.038125" << "0.1" << "0.048" << "0.06" << "0.1"
                                   << "0.1538";
    // The limit cuts 0.09 down to 0.06, and 0.06 / 0.65 = 0.0923... is rounded to 0.0923.
    QTest::newRow("no losses: the capped comparison decides")
        << "0" << "0" << "0.09" << "0.06" << "0.06" << "0.0923";
    // The combined rate stays "0" while the suggested one is "0.0000", since rounding gives it
    // four places even when it is zero.
    QTest::newRow("no comparison rate and no losses") << "0" << "0" << "0" << "0.06" << "0" << "0.0000";
    QTest::newRow("0.65 gives exactly 1") << "0.65" << "0" << "0" << "0.06" << "0.65" << "1.0000";
    // 0.0802425 / 0.65 = 0.12345 exactly: the half goes away from zero, not to the even digit.
    QTest::newRow("a half rounds up") << "0.0802425" << "0" << "0" << "0.06" << "0.0802425" << "0.1235";
    // 0.0802424 / 0.65 = 0.1234498...
    QTest::newRow("just under a half rounds down") << "0.0802424" << "0" << "0" << "0.06" << "0.0802424" << "0.1234";
    // An empty operand empties the whole result, although the other loss rate of 0.1 is present.
    QTest::newRow("an empty bushel-loss rate") << "null" << "0.1" << "0.048" << "0.06" << "null" << "null";
    QTest::newRow("an empty silage limit") << "0.038125" << "0.1" << "0.048" << "null" << "null" << "null";
}

void RatingStepsTest::cupcapAndFinal()
{
    QFETCH(QString, bushelLossRate);
    QFETCH(QString, averageLossCostRatio);
    QFETCH(QString, comparisonRate);
    QFETCH(QString, silageRateLimit);
    const HistoryRows history;
    RatingChain chain(history, m_unopened);
    chain.id_bushel_loss_formulacurr = decimal(bushelLossRate);
    chain.id_slcr_curr = decimal(averageLossCostRatio);
    chain.id_comparison_formulacurr = decimal(comparisonRate);
    chain.id_curr_nisilage_rate = decimal(silageRateLimit);
    // Has to run first, because it sets the combined rate that wf_final_functions divides.
    chain.wf_cupcap_functions();
    chain.wf_final_functions();
    QTEST(text(chain.id_cupcap_curr), "combinedRate");
    QTEST(text(chain.id_max_increase), "suggestedRate");
}

void RatingStepsTest::expire_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("salesClosing"); // invalid for null
    QTest::addColumn<QDate>("previous");
    QTest::addColumn<QDate>("expiration");
    QTest::addColumn<int>("weekday");

    // Hides the file's own none in this function; here it is an invalid date that stands for a
    // missing closing or previous date.
    const QDate none;
    // A closing date more than 29 days away becomes the expiration itself when it falls on a
    // working day.
    QTest::newRow("70 days ahead, closing on a Monday")
        << QDate(1999, 1, 4) << QDate(1999, 3, 15) << none << QDate(1999, 3, 15) << int(Qt::Monday);
    // 2003-03-15 is a Saturday, so the date moves two days on; the Sunday in the next case moves
    // one.
    QTest::newRow("closing on a Saturday moves to Monday")
        << QDate(2003, 1, 6) << QDate(2003, 3, 15) << none << QDate(2003, 3, 17) << int(Qt::Monday);
    QTest::newRow("closing on a Sunday moves to Monday")
        << QDate(2009, 1, 5) << QDate(2009, 3, 15) << none << QDate(2009, 3, 16) << int(Qt::Monday);
    // This case and the next lie on either side of the limit. With 30 days to go the closing date
    // holds; with 29 the offer runs 30 days from today, which is 1999-03-16, one day after the
    // closing date.
    QTest::newRow("exactly 30 days to go (Saturday)")
        << QDate(1999, 2, 13) << QDate(1999, 3, 15) << none << QDate(1999, 3, 15) << int(Qt::Monday);
    QTest::newRow("29 days to go (Sunday): 30 days from today")
        << QDate(1999, 2, 14) << QDate(1999, 3, 15) << none << QDate(1999, 3, 16) << int(Qt::Tuesday);
    // 30 days from 1999-03-04 is Saturday 1999-04-03, so the weekend rule applies to the counted
    // date as well as to the closing date.
    QTest::newRow("30 days on is a Saturday (Thursday)")
        << QDate(1999, 3, 4) << QDate(1999, 3, 15) << none << QDate(1999, 4, 5) << int(Qt::Monday);
    QTest::newRow("30 days on is a Sunday (Friday)")
        << QDate(1999, 3, 5) << QDate(1999, 3, 15) << none << QDate(1999, 4, 5) << int(Qt::Monday);
    // A date in the past is also not more than 29 days away, so the same branch gives 1999-03-20
    // plus 30 days, 1999-04-19.
    QTest::newRow("closing date passed (Saturday)")
        << QDate(1999, 3, 20) << QDate(1999, 3, 15) << none << QDate(1999, 4, 19) << int(Qt::Monday);
    // Without a closing date the step leaves the member untouched, which is why a previous date is
    // given.
    QTest::newRow("no closing date keeps the previous date")
        << QDate(1999, 3, 20) << none << QDate(1999, 3, 15) << QDate(1999, 3, 15) << int(Qt::Monday);
}

void RatingStepsTest::expire()
{
    QFETCH(QDate, today);
    QFETCH(QDate, salesClosing);
    QFETCH(QDate, previous);
    QFETCH(QDate, expiration);
    Clock::setToday(today);
    gd_sales_closing = salesClosing;
    const HistoryRows history;
    RatingChain chain(history, m_unopened);
    // Puts in the previous date first, so that a step which changes nothing can be told from one
    // that sets a date.
    chain.idt_expire = previous;
    chain.wf_expire();
    QCOMPARE(chain.idt_expire, expiration);
    // Checks the table against the calendar as well: a mistyped expected date would not fall on
    // the weekday given beside it.
    QTEST(chain.idt_expire.dayOfWeek(), "weekday");
}

void RatingStepsTest::expireInWords_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("salesClosing");
    QTest::addColumn<QString>("formula");
    // The sentence has a different form for a date ahead, one day ahead, today and in the past,
    // and each case covers one of them.
    QTest::newRow("ahead") << QDate(1999, 1, 4) << QDate(1999, 3, 15)
                           << "expiration: today is 1999-01-04 and the sales closing date 1999-03-15 is 70 days away, "
                              "more than 29 days; it falls on a Monday, so the offer expires 1999-03-15";
    // Checks the singular "1 day away" and the other branch, in which the text counts 30 days from
    // today.
    QTest::newRow("one day ahead")
        << QDate(1999, 3, 14) << QDate(1999, 3, 15)
        << "expiration: today is 1999-03-14 and the sales closing date 1999-03-15 is 1 day away, not more than 29 "
           "days away; 30 days from today is 1999-04-13, a Tuesday, so the offer expires 1999-04-13";
    QTest::newRow("today") << QDate(1999, 3, 15) << QDate(1999, 3, 15)
                           << "expiration: today is 1999-03-15 and the sales closing date 1999-03-15 is today, not "
                              "more than 29 days away; 30 days from today is 1999-04-14, a Wednesday, so the offer "
                              "expires 1999-04-14";
    // From 2026-03-15 to 2026-12-24 it is 284 days. The 30 days lead across the new year to
    // Saturday 2027-01-23, and the text names that day as well as the Monday 2027-01-25 it moves
    // to.
    QTest::newRow("passed") << QDate(2026, 12, 24) << QDate(2026, 3, 15)
                            << "expiration: today is 2026-12-24 and the sales closing date 2026-03-15 was 284 days ago, "
                               "not more than 29 days away; 30 days from today is 2027-01-23, a Saturday, so the offer "
                               "expires 2027-01-25";
}

void RatingStepsTest::expireInWords()
{
    QFETCH(QDate, today);
    QFETCH(QDate, salesClosing);
    Clock::setToday(today);
    gd_sales_closing = salesClosing;
    const HistoryRows history;
    RatingChain chain(history, m_unopened);
    RatingRecord record;
    chain.setRecord(&record);
    chain.wf_expire();
    // The step runs alone, so the record holds its single figure, and first() below is certain to
    // have an entry.
    QCOMPARE(record.figures.size(), 1);
    QTEST(record.figures.first().formula, "formula");
}

// Runs with a core application and without a GUI, so the tests need no display. The moc output is
// included below because the test class is declared in this source file.
QTEST_GUILESS_MAIN(RatingStepsTest)
#include "tst_RatingSteps.moc"
