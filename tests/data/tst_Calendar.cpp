#include "Clock.h"
#include "Globals.h"
#include "TestDatabase.h"

#include <QTest>

class CalendarTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::setToday({}); }
    void cropYearIsTheCalendarYear_data();
    void cropYearIsTheCalendarYear();
    void rateYears_data();
    void rateYears();
};

void CalendarTest::cropYearIsTheCalendarYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("cropYear");
    QTest::addColumn<QDate>("salesClosing");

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
        QTest::addRow("three years/%s", qPrintable(backend)) << backend << QList<int>{1999, 1997, 1998} << true
                                                             << 1997 << 1999;
        QTest::addRow("one year/%s", qPrintable(backend)) << backend << QList<int>{2025} << true << 2025 << 2025;
        QTest::addRow("empty table/%s", qPrintable(backend)) << backend << QList<int>{} << true << -1 << -1;
        QTest::addRow("no table/%s", qPrintable(backend)) << backend << QList<int>{} << false << 0 << 0;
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
    f_yr_calcs(db.connection());
    const auto expect = [](int value) { return value < 0 ? std::optional<std::int16_t>() : std::int16_t(value); };
    QCOMPARE(gl_min_db_year, expect(oldest));
    QCOMPARE(gl_max_db_year, expect(newest));
    // A failed query leaves the open transaction usable (PostgreSQL would otherwise refuse every statement).
    QVERIFY(db.exec(QStringLiteral("SELECT 1")));
}

QTEST_GUILESS_MAIN(CalendarTest)
#include "tst_Calendar.moc"
