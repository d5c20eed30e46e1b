// The county-table lookups of a run that remembers answers (by county, or by
// county and APH or tonnage; on PostgreSQL it reads a county's ranges at once
// and matches them here) must give what the single-row statements give: on
// overlapping, open-ended and tied ranges, for counties and years with rows
// and without, on each database engine.
#include "data/Connection.h"
#include "rating/RateLookups.h"
#include "TestDatabase.h"

#include <QTest>

namespace {

const QString state = QStringLiteral("46");
const QString county = QStringLiteral("031");

// Inserted against the lookups' orders, so that insertion order cannot decide.
const char *const grainRows[] = {
    "'029', '003', 'R05', 0, 200, 9",
    "'016', '003', 'R10', 50, 150, 7",
    "'016', '003', 'R05', 100, 130, 5", // ties with the next row up to high_aph
    "'016', '003', 'R05', 100, 120, 6",
    "'016', '003', 'R05', NULL, 300, 1", // an open end holds nothing
    "'016', '003', 'R05', 0, NULL, 2",
    "'016', '001', 'R05', 0, 999, 3", // another practice
    "'016', '003', 'R05', 131, 140, NULL",
};
const char *const tonsRows[] = {
    "'026', '003', 0.75, 'R05', 0, 14.99, 0.03",
    "'026', '003', 0.65, 'R10', 0, 30, 0.06",
    "'026', '003', 0.65, 'R05', 15, 19.95, 0.05",
    "'016', '003', 0.65, 'R05', 10, 12, 0.04",
    "'028', '003', 0.65, 'R05', NULL, 50, 0.09",
    "'029', '003', 0.65, 'R05', 25, 40, NULL",
};

// Span R05 silage rates of two rate years and a base-year one, and a T-yield,
// for the county of the ranges; the neighbouring county 033 has none.
bool addCountyRates(TestDatabase &db)
{
    for (const char *row : {"1997, '026', '003', 0.65, 'R05', 0, 0, 0.051", "1999, '026', '003', 0.65, 'R05', 0, 0, 0.062"}) {
        if (!db.exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                    "practice_code, coverage, r_span, low_aph, high_aph, rate) "
                                    "VALUES ('46', '031', %1)")
                         .arg(QLatin1String(row))))
            return false;
    }
    return db.exec(QStringLiteral("INSERT INTO tuvary_92 (state_code, county_code, type_code, practice_code, r_span, "
                                  "low_aph, high_aph, rate_coverage_65) VALUES ('46', '031', '028', '003', 'R05', 0, 0, 4.5)"))
           && db.exec(QStringLiteral("INSERT INTO t_yield (state_code, county_code, t_yield) VALUES ('46', '031', 16.5)"));
}

bool addRanges(TestDatabase &db)
{
    for (const char *row : grainRows) {
        if (!db.exec(QStringLiteral("INSERT INTO tuvary_92 (state_code, county_code, type_code, practice_code, r_span, "
                                    "low_aph, high_aph, rate_coverage_65) VALUES ('46', '031', %1)")
                         .arg(QLatin1String(row))))
            return false;
    }
    for (const char *row : tonsRows) {
        if (!db.exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                    "practice_code, coverage, r_span, low_aph, high_aph, rate) "
                                    "VALUES ('46', '031', 1999, %1)")
                         .arg(QLatin1String(row))))
            return false;
    }
    return true;
}

QString text(const std::optional<Decimal> &answer)
{
    if (!answer)
        return QStringLiteral("no row");
    return answer->isNull() ? QStringLiteral("null") : answer->toString();
}

struct GrainCase
{
    int aph;
    const char *expected;
};
const GrainCase grainCases[] = {
    {40, "9.000"},   // only type 029 holds it
    {50, "7.000"},   // on the R10 row's low end
    {100, "6.000"},  // R05 before R10; of the tied rows, the lower high_aph first
    {120, "6.000"},  // on a high end
    {121, "5.000"},
    {130, "5.000"},
    {135, "null"},   // the matched row holds no rate
    {151, "9.000"},
    {250, "no row"}, // only open-ended or other practices' rows
};

struct TonsCase
{
    const char *tons;
    const char *expected;
    // SQLite compares a tonnage with a stored number as the nearest double.
    const char *expectedOnSqlite = nullptr;
};
const TonsCase tonsCases[] = {
    {"5", "0.060"},       // coverage 0.65 before 0.75
    {"11.5", "0.040"},    // type 016 first
    {"12.0001", "0.060"},
    {"15.00", "0.050"},   // R05 before R10
    {"19.95", "0.050"},
    {"19.9500000000000000000000000000001", "0.060", "0.050"},
    {"30.5", "null"},
    {"45", "no row"},
};

} // namespace

class RateLookupsTest : public QObject
{
    Q_OBJECT

private slots:
    void rememberedRangesAnswerAsTheStatement_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void rememberedRangesAnswerAsTheStatement();
    void rememberedCountyAnswers_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void rememberedCountyAnswers();
    void notANumberBoundCompares_data();
    void notANumberBoundCompares();
    void failedRangesAreAskedAgain_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedRangesAreAskedAgain();
};

void RateLookupsTest::rememberedRangesAnswerAsTheStatement()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addRanges(db));
    RateLookups single(db.connection());
    RateLookups batch(db.connection());
    batch.setRemembersAnswers(true);
    batch.setRunRolledBackOnFailure(true);
    // Twice: the second round is answered from memory.
    for (int round = 0; round < 2; ++round) {
        for (const GrainCase &c : grainCases) {
            const QByteArray name = "APH " + QByteArray::number(c.aph);
            QVERIFY2(text(single.baseGrainRate(state, county, c.aph)) == QLatin1String(c.expected), name);
            QVERIFY2(text(batch.baseGrainRate(state, county, c.aph)) == QLatin1String(c.expected), name);
        }
        for (const TonsCase &c : tonsCases) {
            const Decimal tons = Decimal::fromString(QLatin1String(c.tons));
            const QByteArray name = QByteArray("tons ") + c.tons;
            const QLatin1String expected(db.connection().engine() == Connection::Engine::SQLite && c.expectedOnSqlite
                                             ? c.expectedOnSqlite
                                             : c.expected);
            QVERIFY2(text(single.silageRateForTons(state, county, 1999, tons)) == expected, name);
            QVERIFY2(text(batch.silageRateForTons(state, county, 1999, tons)) == expected, name);
        }
    }
    // Another year, and another county, have ranges of their own.
    QCOMPARE(text(batch.silageRateForTons(state, county, 1998, Decimal(5))), "no row");
    QCOMPARE(text(batch.baseGrainRate(state, QStringLiteral("033"), 40)), "no row");
    QCOMPARE(single.failures(), 0);
    QCOMPARE(batch.failures(), 0);
}

void RateLookupsTest::rememberedCountyAnswers()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addCountyRates(db));
    RateLookups single(db.connection());
    RateLookups batch(db.connection());
    batch.setRemembersAnswers(true);
    batch.setRunRolledBackOnFailure(true);
    const QString other = QStringLiteral("033");
    // Counties and years in turn, as producers come; the second round from memory.
    for (int round = 0; round < 2; ++round) {
        for (RateLookups *lookups : {&single, &batch}) {
            QCOMPARE(text(lookups->silageRateR05(state, county, 1999)), "0.062");
            QCOMPARE(text(lookups->silageRateR05(state, other, 1999)), "no row");
            QCOMPARE(text(lookups->silageRateR05(state, county, 1997)), "0.051");
            QCOMPARE(text(lookups->silageRateR05(state, county, 1998)), "no row");
            QCOMPARE(text(lookups->baseSilageRateR05(state, other)), "no row");
            QCOMPARE(text(lookups->baseSilageRateR05(state, county)), "4.500");
            QCOMPARE(text(lookups->countyTYield(state, county)), "16.500");
            QCOMPARE(text(lookups->countyTYield(state, other)), "no row");
        }
    }
    QCOMPARE(batch.failures(), 0);
}

void RateLookupsTest::notANumberBoundCompares_data()
{
    QTest::addColumn<int>("aph");
    QTest::addColumn<QString>("expected");
    QTest::addRow("below the low end") << 140 << "no row";
    QTest::addRow("on the low end") << 141 << "4.000";
    QTest::addRow("far above") << 30000 << "4.000";
}

// A NUMERIC column of PostgreSQL can hold NaN, which the server sorts and
// compares above every number: a NaN high end holds every APH from its low end
// up, and a NaN low end none. SQLite has no such value.
void RateLookupsTest::notANumberBoundCompares()
{
    QFETCH(int, aph);
    QFETCH(QString, expected);
    TestDatabase db(QStringLiteral("PostgreSQL"));
    if (!db.isReady())
        return;
    const QString insert = QStringLiteral("INSERT INTO tuvary_92 (state_code, county_code, type_code, practice_code, "
                                          "r_span, low_aph, high_aph, rate_coverage_65) VALUES ('46', '031', ");
    QVERIFY(db.exec(insert + "'016', '003', 'R05', 'NaN', 'NaN', 8)"));
    QVERIFY(db.exec(insert + "'016', '003', 'R05', 141, 'NaN', 4)"));
    RateLookups single(db.connection());
    RateLookups batch(db.connection());
    batch.setRemembersAnswers(true);
    batch.setRunRolledBackOnFailure(true);
    QCOMPARE(text(single.baseGrainRate(state, county, aph)), expected);
    QCOMPARE(text(batch.baseGrainRate(state, county, aph)), expected);
}

void RateLookupsTest::failedRangesAreAskedAgain()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.exec(QStringLiteral("DROP TABLE tuvary_92")));
    QVERIFY(db.connection().commit());
    RateLookups batch(db.connection());
    batch.setRemembersAnswers(true);
    batch.setRunRolledBackOnFailure(true);
    QCOMPARE(text(batch.baseGrainRate(state, county, 100)), "no row");
    QCOMPARE(batch.failures(), 1);
    db.connection().rollbackWrite();
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE tuvary_92 (state_code VARCHAR(2), county_code VARCHAR(3), "
                                   "type_code VARCHAR(3), practice_code VARCHAR(3), r_span VARCHAR(3), "
                                   "low_aph NUMERIC(10,3), high_aph NUMERIC(10,3), rate_coverage_65 NUMERIC(10,3))")));
    QVERIFY(addRanges(db));
    QVERIFY(db.connection().commit());
    QCOMPARE(text(batch.baseGrainRate(state, county, 100)), "6.000");
    QCOMPARE(batch.failures(), 1);
}

QTEST_GUILESS_MAIN(RateLookupsTest)
#include "tst_RateLookups.moc"
