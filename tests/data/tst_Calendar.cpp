/*
 * Checks the years and dates that f_yr_calcs works out, reading them back from global variables.
 * The crop year and sales closing date follow from the day given to Clock, so a test sets that day
 * before the call. The oldest and newest rate years come from current_nisilage_rate through the
 * connection passed in. When that table is absent, locked or holds a value that is no year, the
 * call must return false and leave both rate years empty. An empty table also gives empty years,
 * but the call succeeds.
 */
#include "core/Clock.h"
#include "data/Globals.h"
#include "TestDatabase.h"

#include <QTest>

class CalendarTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, once per data row, so a day fixed by one row
    // does not carry over into the next.
    void cleanup() { Clock::setToday({}); }
    void cropYearIsTheCalendarYear_data();
    void cropYearIsTheCalendarYear();
    void rateYears_data();
    void rateYears();
    void storedYearsThatAreNoYears_data();
    void storedYearsThatAreNoYears();
    void lockedRateTableIsAFailure();
};

void CalendarTest::cropYearIsTheCalendarYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("cropYear");
    QTest::addColumn<QDate>("salesClosing");

    // The days lie on both sides of March 15. Passing the closing date changes neither result:
    // March 16 and December 31, 1999 still give crop year 1999 and March 15, 1999.
    QTest::newRow("new year's day") << QDate(1999, 1, 1) << 1999 << QDate(1999, 3, 15);
    QTest::newRow("closing day") << QDate(1999, 3, 15) << 1999 << QDate(1999, 3, 15);
    QTest::newRow("day after closing") << QDate(1999, 3, 16) << 1999 << QDate(1999, 3, 15);
    QTest::newRow("december") << QDate(1999, 12, 31) << 1999 << QDate(1999, 3, 15);
    QTest::newRow("leap day") << QDate(2028, 2, 29) << 2028 << QDate(2028, 3, 15);
}

void CalendarTest::cropYearIsTheCalendarYear()
{
    QFETCH(QDate, today);
    QFETCH(int, cropYear);
    QFETCH(QDate, salesClosing);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    Clock::setToday(today);
    f_yr_calcs(db.connection());
    // Reading an empty optional is undefined, so the value is checked before the next line
    // dereferences it.
    QVERIFY(gl_curr_year.has_value());
    QCOMPARE(int(*gl_curr_year), cropYear);
    QCOMPARE(gd_sales_closing, salesClosing);
}

void CalendarTest::rateYears_data()
{
    TestDatabase::addBackendColumn();
    QTest::addColumn<QList<int>>("years");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<int>("oldest"); // -1 for null
    QTest::addColumn<int>("newest");

    for (const QString &backend : TestDatabase::backends()) {
        // The years go in unsorted, with the oldest in the middle, so neither the first nor the
        // last row inserted can pass for the oldest year.
        QTest::addRow("three years/%s", qPrintable(backend)) << backend << QList<int>{1999, 1997, 1998} << true
                                                             << 1997 << 1999;
        QTest::addRow("one year/%s", qPrintable(backend)) << backend << QList<int>{2025} << true << 2025 << 2025;
        // With the table present but empty, the call is expected to return true with both years
        // null. That return value is what tells this case from the one with no table.
        QTest::addRow("empty table/%s", qPrintable(backend)) << backend << QList<int>{} << true << -1 << -1;
        // A failed query is a failure, never a year.
        QTest::addRow("no table/%s", qPrintable(backend)) << backend << QList<int>{} << false << -1 << -1;
    }
}

void CalendarTest::rateYears()
{
    QFETCH(QString, backend);
    QFETCH(QList<int>, years);
    QFETCH(bool, withTable);
    QFETCH(int, oldest);
    QFETCH(int, newest);
    TestDatabase db(backend, withTable);
    if (!db.isReady())
        return;
    for (int year : years) {
        QVERIFY(db.exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                       "practice_code, coverage, r_span, rate) VALUES ('46', '017', %1, '026', "
                                       "'003', 0.75, 'R05', 0.04)")
                            .arg(year)));
    }
    // The expected return value is withTable itself: having no years is a success, having no table
    // is not.
    QCOMPARE(f_yr_calcs(db.connection()), withTable);
    if (!withTable)
        QVERIFY2(db.connection().dbErrorText().contains(QLatin1String("current_nisilage_rate")),
                 lastErrorOf(db.connection()).constData());
    // Turns the -1 of the data rows into an empty optional and other values into a 16-bit year, so
    // 1997 becomes an optional holding 1997. QCOMPARE needs the same type on both sides.
    const auto expect = [](int value) { return value < 0 ? std::optional<std::int16_t>() : std::int16_t(value); };
    QCOMPARE(gl_min_db_year, expect(oldest));
    QCOMPARE(gl_max_db_year, expect(newest));
    // A failed query leaves the open transaction usable (PostgreSQL would otherwise refuse every statement).
    QVERIFY(db.exec(QStringLiteral("SELECT 1")));
}

void CalendarTest::storedYearsThatAreNoYears_data()
{
    // The first column is an SQL literal pasted into the INSERT, quotes included; the second is
    // the same value as the error text must show it. SQLite keeps 'abc' and 2024.5 as they are
    // even in an INTEGER column, because neither converts to an integer without loss.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("named");
    // 67560 would wrap to 2024 in a 16-bit year and pick another year's rates.
    QTest::newRow("beyond the 16-bit range") << "67560" << "67560";
    QTest::newRow("before any crop year") << "1066" << "1066";
    QTest::newRow("text") << "'abc'" << "abc";
    QTest::newRow("fraction") << "2024.5" << "2024.5";
}

void CalendarTest::storedYearsThatAreNoYears()
{
    QFETCH(QString, stored);
    QFETCH(QString, named);
    // A table another program made, without the schema's own checks.
    TestDatabase db(QStringLiteral("sqlite"), false);
    QVERIFY(db.isReady());
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE current_nisilage_rate (year INTEGER)")));
    // The valid 1998 stands beside the bad value, so one end of the range is always a real year.
    // With 1066 the newest year would be 1998, yet both results must stay empty: a range is never
    // half filled.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO current_nisilage_rate VALUES (1998), (%1)").arg(stored)));
    QVERIFY(!f_yr_calcs(db.connection()));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>());
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>());
    const QString text = db.connection().dbErrorText();
    QVERIFY2(text.contains(QLatin1String("current_nisilage_rate")) && text.contains(named), qPrintable(text));
}

// Runs two sessions on one thread: the fixture's connection takes the lock and sqlca meets it.
void CalendarTest::lockedRateTableIsAFailure()
{
    TestDatabase db(QStringLiteral("postgresql"));
    if (!db.isReady())
        return;
    QVERIFY(db.exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                   "practice_code, coverage, r_span, rate) VALUES ('46', '017', 1999, '026', '003', "
                                   "0.75, 'R05', 0.04)")));
    QVERIFY(db.connection().commit());
    Connection sqlca;
    db.configure(sqlca);
    // Limits the wait for a lock to 200 milliseconds. Without it the query would wait for a lock
    // that this same thread releases only further down, and the test would hang. The option has to
    // be in DbParm before connect.
    sqlca.DbParm += QStringLiteral(";options='-c lock_timeout=200'");
    QCOMPARE(sqlca.connect(), 0);
    // Another session holds the table while it replaces the rates.
    QVERIFY(db.exec(QStringLiteral("LOCK TABLE current_nisilage_rate IN ACCESS EXCLUSIVE MODE")));
    QVERIFY(!f_yr_calcs(sqlca));
    // 55P03 is PostgreSQL's code for a lock that was not available, which shows that the timeout
    // caused the failure and not a missing table.
    QCOMPARE(sqlca.dbErrorCode(), QStringLiteral("55P03"));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>());
    // The commit ends the transaction that holds the lock. The same sqlca must then succeed
    // without a reconnect or a rollback by the caller.
    QVERIFY(db.connection().commit());
    QVERIFY(f_yr_calcs(sqlca));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>(1999));
}

// Runs the tests without a GUI application. The moc file included below is needed because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(CalendarTest)
#include "tst_Calendar.moc"
