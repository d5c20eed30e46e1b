/*
 * Fills the county tables the rating tests look up, builds short crop histories and turns a
 * chain's figures into text. A test usually calls addCounty first, then makes a list of years and
 * wraps it for a CountyChain with historyOf, or stores it with addProducer. CountyChain comes
 * after the tables, since it reads the calendar globals from the database while it is built. The
 * inserted rows and the chain share one state code, so a lookup is decided by the county. Failed
 * inserts come back as false, which the caller has to check.
 */
#include "RatingFixture.h"

#include "data/Globals.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {

// An empty value becomes a null of type double, so the column receives NULL and not 0. The rating
// treats the two differently.
QVariant numberOrNull(std::optional<double> value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

} // namespace

bool RatingFixture::addCounty(TestDatabase &db, const QString &county, bool withTYield)
{
    // The first two columns of every row below, with the trailing comma that lets the remaining
    // values follow.
    const QString values = QStringLiteral("'%1', '%2', ").arg(state, county);
    const QString rate = QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                        "practice_code, coverage, r_span, low_aph, high_aph, rate) VALUES (");
    const QString base = QStringLiteral("INSERT INTO tuvary_92 (state_code, county_code, type_code, practice_code, "
                                        "r_span, low_aph, high_aph, rate_coverage_65) VALUES (");
    // The chain of && stops at the first insert that fails. 1997 gets an R05 row only, so the
    // silage-ton bands can come from 1999 alone. The base-year rates are stored as whole numbers
    // and come out of the chain divided by 100: 5 becomes 0.050.
    return db.exec(rate + values + "1997, '026', '003', 0.75, 'R05', 0, 0, 0.05)")
           && db.exec(rate + values + "1999, '026', '003', 0.75, 'R05', 0, 0, 0.06)")
           && db.exec(rate + values + "1999, '016', '003', 0.75, 'R10', 0, 14.99, 0.03)")
           && db.exec(rate + values + "1999, '016', '003', 0.75, 'R20', 15, 19.95, 0.04)")
           && db.exec(rate + values + "1999, '016', '003', 0.75, 'R30', 20, 99, 0.05)")
           && db.exec(base + values + "'026', '003', 'R05', 0, 0, 5)")
           && db.exec(base + values + "'016', '003', 'R05', 0, 99, 3)")
           && db.exec(base + values + "'016', '003', 'R05', 100, 123, 4)")
           && db.exec(base + values + "'016', '003', 'R05', 124, 200, 5)")
           && (!withTYield
               || db.exec(QStringLiteral("INSERT INTO t_yield (state_code, county_code, t_yield) VALUES (") + values
                          + "15)"));
}

QList<HistoryRows::Row> RatingFixture::ratedYears()
{
    // The fractions are dropped when the chain totals the yields: 125.5 counts as 125 and 70.9 as
    // 70. The ten years give 1211 instead of 1212.4, and 1211 / 10 gives the APH 121.
    const double yields[] = {130, 125.5, 140, 60, 135, 128, 70.9, 142, 131, 150};
    QList<HistoryRows::Row> years;
    for (int i = 0; i < 10; ++i) {
        const int year = 1990 + i;
        // The two losses are 2500 / 10000 = 0.25 and 1000 / 10000 = 0.10 of the liability, 0.35 in
        // total.
        const double indemnity = year == 1993 ? 2500 : year == 1996 ? 1000 : 0;
        // The values follow the field order of Row: year, liability, indemnity, planted acres,
        // yield.
        years.append({double(year), 10000, indemnity, 100, yields[i]});
    }
    return years;
}

QList<HistoryRows::Row> RatingFixture::evenYears(int yield, int firstYear)
{
    QList<HistoryRows::Row> years;
    // The end year is excluded, so a start in 1988 covers 1988 to 1997.
    for (int year = firstYear; year < firstYear + 10; ++year)
        years.append({double(year), 10000, 0, 100, double(yield)});
    return years;
}

HistoryRows RatingFixture::historyOf(const QList<HistoryRows::Row> &years)
{
    HistoryRows rows;
    for (const HistoryRows::Row &year : years)
        rows.append(year);
    return rows;
}

QList<std::pair<QString, std::optional<QString>>> RatingFixture::namedFigures(const RatingFigures &f)
{
    // Each kind of figure has its own sign for null: isNull() for a Decimal, an invalid QDate, an
    // empty optional. The branches must be if constexpr, because each one compiles only for its
    // own type.
    auto value = [](const auto &figure) -> std::optional<QString> {
        if constexpr (std::is_same_v<std::decay_t<decltype(figure)>, Decimal>)
            return figure.isNull() ? std::nullopt : std::optional(figure.toString());
        else if constexpr (std::is_same_v<std::decay_t<decltype(figure)>, QDate>)
            return figure.isValid() ? std::optional(figure.toString(Qt::ISODate)) : std::nullopt;
        else
            return figure ? std::optional(QString::number(*figure)) : std::nullopt;
    };
// The macro takes the label and the value from one name, so the two cannot drift apart.
#define FIGURE(name) {QStringLiteral(#name), value(f.name)}
    return {FIGURE(id_curr_silage_r05),       FIGURE(id_prev_silage_r05),
            FIGURE(id_silage_92_rate),        FIGURE(id_t_yield),
            FIGURE(id_aph_grain_92_ratecurr), FIGURE(id_aph_grain_92_rateprev),
            FIGURE(id_curr_nisilage_rate),    FIGURE(ii_curr_plt_cnt),
            FIGURE(ii_totyld_curr),           FIGURE(ii_prev_plt_cnt),
            FIGURE(ii_totyld_prev),           FIGURE(ii_liab_cnt_curr),
            FIGURE(id_totlcr_curr),           FIGURE(ii_aph_curr),
            FIGURE(ii_aph_prev),              FIGURE(ii_guarantee_curr),
            FIGURE(id_corn_silage_tonscurr),  FIGURE(id_slcr_curr),
            FIGURE(ii_yield),                 FIGURE(id_bushel_loss_formulacurr),
            FIGURE(id_comparison_formulacurr), FIGURE(ii_nonloss_yrs),
            FIGURE(id_cupcap_curr),           FIGURE(id_max_increase),
            FIGURE(idt_expire)};
#undef FIGURE
}

bool RatingFixture::addProducer(TestDatabase &db, const QString &ssn, const QString &county,
                                const QList<HistoryRows::Row> &years)
{
    // The transaction is opened before the first insert, and nothing here commits it. qFail
    // records the failure but does not leave the function, hence the return after it.
    if (!db.connection().beginWrite()) {
        QTest::qFail(qPrintable(db.connection().dbErrorText()), __FILE__, __LINE__);
        return false;
    }
    QSqlQuery insert(db.connection().database());
    insert.prepare(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code) VALUES (?, ?, ?)"));
    insert.addBindValue(ssn);
    insert.addBindValue(state);
    insert.addBindValue(county);
    if (!insert.exec()) {
        QTest::qFail(qPrintable(insert.lastError().text()), __FILE__, __LINE__);
        return false;
    }
    // The query object is reused. The crop code is fixed in the statement, so eight values are
    // bound for nine columns.
    insert.prepare(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, "
                                  "liability, indemnity, acres_plt, yield) VALUES (?, ?, ?, ?, '041', ?, ?, ?, ?)"));
    for (const HistoryRows::Row &year : years) {
        // Row keeps the year as a double while the column takes a whole number. A missing year is
        // bound as a null integer.
        insert.addBindValue(year.year ? QVariant(int(*year.year)) : QVariant(QMetaType::fromType<int>()));
        insert.addBindValue(ssn);
        insert.addBindValue(state);
        insert.addBindValue(county);
        insert.addBindValue(numberOrNull(year.liability));
        insert.addBindValue(numberOrNull(year.indemnity));
        insert.addBindValue(numberOrNull(year.acres_plt));
        insert.addBindValue(numberOrNull(year.yield));
        // After exec() the next addBindValue starts again at the first placeholder, so one
        // prepared statement serves all the years.
        if (!insert.exec()) {
            QTest::qFail(qPrintable(insert.lastError().text()), __FILE__, __LINE__);
            return false;
        }
    }
    return true;
}

RatingFixture::CountyChain::CountyChain(const RowSource &rows, TestDatabase &db, const QString &county)
    : RatingChain(rows, db.connection())
{
    // The chain prepares its lookups on the first recalc, so reading the
    // globals after its construction is the same as before it.
    f_yr_calcs(db.connection());
    // recalc looks the rates up by these two codes. A test may change the county later and call
    // recalc again on the same chain.
    is_state_cd = state;
    is_county_cd = county;
}
