/*
 * Creates an SQLite database and fills it with made-up rates, producers and ten crop years for
 * each producer, the same rows for the same counts. createDatabase() comes first and leaves a
 * connected, committed set of tables; fill() then writes the rates and the producers in one
 * transaction. Both parts take their county codes from countyCode(), so a producer's county has
 * rates as long as both get the same number of counties. Random figures come from one seeded
 * sequence, so the order in which they are drawn is part of the data.
 */
#include "BenchRatingData.h"

#include "data/Connection.h"
#include "data/Schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <cstdio>

namespace {

// One state for all generated rows. The benchmarks that add rows or look up a producer spell out
// the same 46, so it cannot be changed here alone.
const QString state = QStringLiteral("46");

// Binds by position, so the values must stand in the order of the statement's placeholders, and
// there must be one for each: a position left out would keep the value of the row before.
bool run(QSqlQuery &insert, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        insert.bindValue(i, values.at(i));
    if (!insert.exec()) {
        std::fprintf(stderr, "insert failed: %s\n", qUtf8Printable(insert.lastError().text()));
        return false;
    }
    return true;
}

// A small deterministic generator, so every run rates the same producers.
class Sequence
{
public:
    explicit Sequence(quint32 seed) : m_state(seed) {}
    // Returns 0 to limit - 1. The limit must be above zero, as it is used as a divisor.
    int below(int limit)
    {
        // Unsigned arithmetic wraps at 32 bits, which is well defined and gives the same numbers
        // on each platform.
        m_state = m_state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after short cycles, so the bottom eight are
        // dropped before the remainder is taken.
        return int((m_state >> 8) % quint32(limit));
    }

private:
    quint32 m_state;
};

// Writes 68 rows for each county: 17 current rates in each of three years, 16 base rates and one
// yield.
bool fillRates(Connection &connection, int counties)
{
    QSqlQuery rate(connection.database());
    rate.prepare(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                "practice_code, coverage, r_span, low_aph, high_aph, rate) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery base(connection.database());
    base.prepare(QStringLiteral("INSERT INTO tuvary_92 (state_code, county_code, type_code, practice_code, r_span, "
                                "low_aph, high_aph, rate_coverage_65) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery tYield(connection.database());
    tYield.prepare(QStringLiteral("INSERT INTO t_yield (state_code, county_code, t_yield) VALUES (?, ?, ?)"));
    for (int county = 0; county < counties; ++county) {
        const QString code = BenchRatingData::countyCode(county);
        for (int year = 1997; year <= 1999; ++year) {
            for (const char *coverage : {"0.65", "0.75"}) {
                // The number supplies the second and third decimals: county index 5 in 1998 gives
                // 40 + 5 + 3 = 48, so 0.048. It runs from 40 to 75 and must keep two digits, as
                // 100 would read 0.0100.
                const QString rateText = QStringLiteral("0.0%1").arg(40 + county % 30 + (year - 1997) * 3);
                if (!run(rate, {state, code, year, QStringLiteral("026"), QStringLiteral("003"),
                                QString::fromLatin1(coverage), QStringLiteral("R05"), 0, 0, rateText}))
                    return false;
            }
            // Silage-ton bands of 3 tons up to 45 tons.
            for (int band = 0; band < 15; ++band) {
                // Band 1 runs from 3 to 5.999 and band 14 from 42 to 44.999, so neighbouring bands
                // do not overlap.
                const QString low = QString::number(band * 3);
                const QString high = QStringLiteral("%1.999").arg(band * 3 + 2);
                const QString rateText = QStringLiteral("0.0%1").arg(30 + band + county % 10);
                if (!run(rate, {state, code, year, QStringLiteral("016"), QStringLiteral("003"),
                                QStringLiteral("0.75"), QStringLiteral("R%1").arg(band, 2, 10, QLatin1Char('0')), low,
                                high, rateText}))
                    return false;
            }
        }
        if (!run(base, {state, code, QStringLiteral("026"), QStringLiteral("003"), QStringLiteral("R05"), 0, 0,
                        QStringLiteral("%1.5").arg(3 + county % 3)}))
            return false;
        // Bushel bands of 20 bushels up to 300.
        for (int band = 0; band < 15; ++band) {
            // Band 1 covers 20 to 39 and band 14 covers 280 to 299. The rate repeats every five
            // bands, from 2.25 to 6.25.
            if (!run(base, {state, code, QStringLiteral("016"), QStringLiteral("003"), QStringLiteral("R05"),
                            band * 20, band * 20 + 19, QStringLiteral("%1.25").arg(2 + band % 5)}))
                return false;
        }
        if (!run(tYield, {state, code, QStringLiteral("%1.5").arg(14 + county % 6)}))
            return false;
    }
    return true;
}

// The number of counties must be above zero, because producers are dealt out by remainder. With 40
// counties, producers 7 and 47 both land in index 7, code 008.
bool fillProducers(Connection &connection, int counties, int producers)
{
    QSqlQuery producer(connection.database());
    producer.prepare(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code, last_name) "
                                    "VALUES (?, ?, ?, ?)"));
    QSqlQuery farm(connection.database());
    farm.prepare(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, "
                                "liability, premium, indemnity, acres_plt, yield) "
                                "VALUES (?, ?, ?, ?, '041', ?, ?, ?, ?, ?)"));
    // The fixed seed makes the figures repeat from run to run. An added, removed or reordered call
    // to below() shifts all the figures that follow.
    Sequence random(20260101u);
    for (int number = 0; number < producers; ++number) {
        const QString ssn = QStringLiteral("%1").arg(100000000 + number);
        const QString county = BenchRatingData::countyCode(number % counties);
        if (!run(producer, {ssn, state, county, QStringLiteral("Producer %1").arg(number)}))
            return false;
        for (int year = 1990; year <= 1999; ++year) {
            // Liability is 10,000 to 49,999 and the premium a twelfth of it in whole numbers, so
            // 24,000 gives 2,000.
            const int liability = 10000 + random.below(40000);
            // About one year in six is a loss. Such a year yields 40.00 to 89.99 and may pay up to
            // just under half the liability; the others yield 110.00 to 199.99 and pay nothing.
            const bool loss = random.below(6) == 0;
            const QString yield = QStringLiteral("%1.%2").arg(loss ? 40 + random.below(50) : 110 + random.below(90))
                                      .arg(random.below(100), 2, 10, QLatin1Char('0'));
            const QString indemnity = loss ? QString::number(random.below(liability / 2)) : QStringLiteral("0");
            if (!run(farm, {year, ssn, state, county, liability, liability / 12, indemnity, 50 + random.below(400),
                            yield}))
                return false;
        }
    }
    return true;
}

} // namespace

QString BenchRatingData::countyCode(int county)
{
    // Indexes start at 0 and codes at 001, so 39 gives 040. Three digits last up to index 998.
    return QStringLiteral("%1").arg(county + 1, 3, 10, QLatin1Char('0'));
}

bool BenchRatingData::createDatabase(Connection &connection, const QString &path)
{
    // A file left from an earlier run would already hold tables and rows, so it goes first.
    QFile::remove(path);
    // An empty file is an empty SQLite database; the connection never creates one.
    QFile(path).open(QIODevice::WriteOnly);
    connection.DBMS = QStringLiteral("SQLite");
    connection.Database = path;
    // connect() reports success as 0, unlike the two calls after it. The tables are committed
    // here, so fill() begins its own transaction.
    if (connection.connect() != 0 || !Schema::create(connection) || !connection.commit()) {
        std::fprintf(stderr, "cannot create %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(connection.dbErrorText()));
        return false;
    }
    return true;
}

bool BenchRatingData::fill(Connection &connection, int counties, int producers)
{
    // One transaction for all rows, since SQLite would otherwise commit each insert by itself,
    // which is far slower. For 40 counties and 1,000 producers that is 2,720 rate and yield rows,
    // 1,000 producers and 10,000 crop years. A failure on the way returns before the commit.
    if (!connection.beginWrite() || !fillRates(connection, counties) || !fillProducers(connection, counties, producers))
        return false;
    if (!connection.commit()) {
        std::fprintf(stderr, "commit failed: %s\n", qUtf8Printable(connection.dbErrorText()));
        return false;
    }
    return true;
}
