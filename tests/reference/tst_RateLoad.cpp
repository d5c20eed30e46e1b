// The yearly rate load on SQLite and PostgreSQL: the oldest year replaced by
// the file's rows and committed, or, on any failure, the table as it was.
#include "reference/DbfWriter.h"
#include "data/Globals.h"
#include "reference/RateFile.h"
#include "reference/RateLoad.h"
#include "data/Savepoint.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Rows = QList<QStringList>;

// One rate row of the file, the ten values in column order.
QStringList rate(const QString &county, int year, const QString &span, const QString &rateValue)
{
    // County, year, span and rate are the only values that vary. Two rows made with the same
    // county, year and span therefore carry the same key, whatever their rates; the duplicate
    // cases further down depend on that.
    return {QStringLiteral("46"), county, QString::number(year), QStringLiteral("026"), QStringLiteral("003"),
            QStringLiteral("0.75"), span, QStringLiteral("0"), QStringLiteral("8.999"), rateValue};
}

// Two counties, two spans: four rows a year.
Rows yearRows(int year, const QString &rateValue = QStringLiteral("0.050"))
{
    // County 017 stands before 011 here, while tableRows sorts by county, so the order of the file
    // and the order of the table differ. A row appended to these four is record 5, the number the
    // expected complaints name.
    return {rate(QStringLiteral("017"), year, QStringLiteral("R01"), rateValue),
            rate(QStringLiteral("017"), year, QStringLiteral("R05"), rateValue),
            rate(QStringLiteral("011"), year, QStringLiteral("R01"), rateValue),
            rate(QStringLiteral("011"), year, QStringLiteral("R05"), rateValue)};
}

// The whole table as text, in key order; decimals to their column's places.
QStringList tableRows(Connection &connection)
{
    QSqlQuery query(connection.database());
    // Asks the driver for numbers as strings where it can give them, so that a decimal need not
    // pass through a double first.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QStringList rows;
    if (!query.exec(QStringLiteral("SELECT state_code, county_code, year, type_code, practice_code, coverage, r_span, "
                                   "low_aph, high_aph, rate FROM current_nisilage_rate "
                                   "ORDER BY year, county_code, r_span"))) {
        qWarning("%s", qPrintable(query.lastError().text()));
        // One odd row instead of an empty list, so that a failed read cannot pass for an empty
        // table. Two failed reads would still compare equal, which is why the failure test also
        // checks that it starts with 12 rows.
        return {QStringLiteral("<query failed>")};
    }
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < 10; ++i) {
            // Column 5 is the coverage with two places; columns 7 to 9 have three. Fixing the
            // places gives one text for both engines: a low_aph of 0 reads "0.000" and a coverage
            // of 0.75 stays "0.75".
            const bool decimal = i == 5 || i >= 7;
            values << (decimal ? SqlValue::toDecimal(query.value(i), i == 5 ? 2 : 3).toString()
                               : query.value(i).toString());
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The distinct years in ascending order. If the query fails, next() is false at once and the list
// stays empty, which fails the comparisons with the years expected.
QList<int> years(Connection &connection)
{
    QSqlQuery query(connection.database());
    QList<int> result;
    query.exec(QStringLiteral("SELECT DISTINCT year FROM current_nisilage_rate ORDER BY year"));
    while (query.next())
        result << query.value(0).toInt();
    return result;
}

} // namespace

// Runs RateLoad on files written into a temporary folder and then reads the table back, through
// the same connection or a second one. Qt Test pairs a slot with the slot of the same name ending
// in _data and calls it once for each row added there, which is how one body serves several
// backends.
class RateLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void replacesTheOldestYear_data() { backendRows(); }
    void replacesTheOldestYear();
    void fileOfTheOldestYear_data() { backendRows(); }
    void fileOfTheOldestYear();
    void emptyTable_data() { backendRows(); }
    void emptyTable();
    void storesValuesAsBothEnginesRoundThem_data() { backendRows(); }
    void storesValuesAsBothEnginesRoundThem();
    void failureLeavesTheTableAsItWas_data();
    void failureLeavesTheTableAsItWas();
    void lockedDatabaseIsADatabaseFailure();

private:
    // For the tests whose only column is the backend. The failure test cannot use it, as it has
    // more columns and puts the backend into each of its rows itself.
    static void backendRows()
    {
        TestDatabase::addBackendColumn();
        TestDatabase::addBackendRows();
    }
    QString write(const Rows &rows, QList<DbfReader::Field> fields = RateFile::fields());
    bool fillYears(TestDatabase &db, const QList<int> &years);

    // Shared by all tests of the class and removed with its files when the object goes.
    QTemporaryDir m_dir;
    // Numbers the files so that no test reads or overwrites another's: the counter goes up before
    // use, giving rates1.dbf, then rates2.dbf.
    int m_files = 0;
};

// Each row must have as many values as there are fields, in the same order. The path comes back
// even if writing failed; the warning then tells why the load that follows finds no usable file.
QString RateLoadTest::write(const Rows &rows, QList<DbfReader::Field> fields)
{
    const QString path = m_dir.filePath(QStringLiteral("rates%1.dbf").arg(++m_files));
    DbfWriter writer;
    bool written = writer.create(path, fields);
    for (const QStringList &row : rows)
        written = written && writer.append(row);
    // close() stands first so that it runs even after a failed append; the other way round, &&
    // would skip it.
    written = writer.close() && written;
    if (!written)
        qWarning("%s", qPrintable(writer.error()));
    return path;
}

// The given years loaded and committed, as a rate table is before a load.
bool RateLoadTest::fillYears(TestDatabase &db, const QList<int> &fillYears)
{
    for (const int year : fillYears) {
        // The rate carries the year's last two digits, 1997 giving 0.097 and 1999 giving 0.099, so
        // a row kept from before can be told from one the load brought.
        for (const QStringList &row : yearRows(year, QStringLiteral("0.0%1").arg(year % 100))) {
            // The first arg() call fills %1 to %9 in one pass and leaves %10 as the lowest marker
            // for the second. Text columns are quoted and number columns are not, so the values
            // must already be valid SQL numbers.
            if (!db.exec(QStringLiteral("INSERT INTO current_nisilage_rate VALUES ('%1', '%2', %3, '%4', '%5', %6, "
                                        "'%7', %8, %9, %10)")
                             .arg(row.at(0), row.at(1), row.at(2), row.at(3), row.at(4), row.at(5), row.at(6),
                                  row.at(7), row.at(8))
                             .arg(row.at(9))))
                return false;
        }
    }
    // Without the commit a rollback would take these rows too, and a second connection would not
    // see them. An insert that fails returns earlier, with nothing committed.
    return db.connection().commit();
}

void RateLoadTest::replacesTheOldestYear()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillYears(db, {1997, 1998, 1999}));
    // A deleted record of the file is no rate.
    Rows rows = yearRows(2000);
    // Index 2 makes this the third record of five. County 999 occurs nowhere else; if the record
    // were loaded, the counts below would be 5 and 13 instead of 4 and 12.
    rows.insert(2, rate(QStringLiteral("999"), 2000, QStringLiteral("R09"), QStringLiteral("0.5")));
    const QString path = write(rows);
    {
        // The inner block closes the file, so the mark is on disk before the load opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A dBase file starts with a 32-byte header, 32 bytes for each of the ten fields and one
        // terminator: 353 bytes.
        const qint64 header = 32 + 10 * 32 + 1;
        // One byte for the deletion mark and then the ten field widths, 54 in all. The third
        // record thus starts at 353 + 2 * 54 = 461, and an asterisk there marks it deleted. The
        // widths must match RateFile::fields(), or the asterisk lands inside a value.
        const qint64 record = 1 + 2 + 3 + 4 + 3 + 3 + 5 + 3 + 10 + 10 + 10;
        QVERIFY(file.seek(header + 2 * record));
        QVERIFY(file.write("*") == 1);
    }

    RateLoad load(db.connection());
    QStringList statuses;
    QList<QPair<qint64, qint64>> progress;
    // The handlers hold references to the two lists, so the lists have to live until run()
    // returns.
    load.setStatusHandler([&](const QString &text) { statuses << text; });
    load.setProgressHandler([&](qint64 done, qint64 total) { progress.append({done, total}); });
    const RateLoadResult result = load.run(path);
    QVERIFY2(result.succeeded, qPrintable(result.message));
    QVERIFY(result.message.isEmpty());
    // The years 1997 to 1999 lose the oldest and gain 2000, which leaves 1998 to 2000.
    QCOMPARE(result.deletedYear, std::optional<std::int16_t>(1997));
    QCOMPARE(result.deletedRows, 4);
    QCOMPARE(result.insertedRows, 4);
    QCOMPARE(result.oldestYear, std::optional<std::int16_t>(1998));
    QCOMPARE(result.newestYear, std::optional<std::int16_t>(2000));
    // The range kept in the globals has to agree with the one in the result.
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>(1998));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>(2000));
    // The exact order counts. A failed load also ends with "Ready" but must not report "Done".
    QCOMPARE(statuses, (QStringList{"Please wait Retrieving Data...", "Please wait, deleting old Data...",
                                    "Please wait, importing new Data...", "Done", "Ready"}));
    QVERIFY(!progress.isEmpty());
    // The total counts the deleted record as well: 5 records are gone through, though only 4 are
    // inserted.
    QCOMPARE(progress.first(), (QPair<qint64, qint64>(0, 5)));
    QCOMPARE(progress.last(), (QPair<qint64, qint64>(5, 5)));

    // Committed: another connection sees the new years, and nothing is pending.
    QVERIFY(!db.connection().isWriting() || backend == QLatin1String("postgresql"));
    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);
    QCOMPARE(years(other), (QList<int>{1998, 1999, 2000}));
    // Three years of four rows.
    QCOMPARE(tableRows(other).size(), 12);
}

void RateLoadTest::fileOfTheOldestYear()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillYears(db, {1997, 1998, 1999}));
    // Other field names, the same positions: the oldest year goes first, so
    // the file's rows take its place.
    QList<DbfReader::Field> fields = RateFile::fields();
    // The names run backwards, FIELD10 for the state code down to FIELD1 for the rate, so a load
    // that matched or sorted by name would put values into the wrong columns.
    for (int i = 0; i < fields.size(); ++i)
        fields[i].name = QStringLiteral("FIELD%1").arg(fields.size() - i);
    // These rows have the same keys as the 1997 rows in the table. They fit only because those are
    // deleted first; inserting before deleting would repeat the keys.
    const RateLoadResult result = RateLoad(db.connection()).run(write(yearRows(1997, QStringLiteral("0.123")), fields));
    QVERIFY2(result.succeeded, qPrintable(result.message));
    QCOMPARE(years(db.connection()), (QList<int>{1997, 1998, 1999}));
    // The rate 0.123 in place of 0.097 shows that the row is the file's. County 011 comes first by
    // the sort order, although the file begins with 017.
    QCOMPARE(tableRows(db.connection()).first(), QStringLiteral("46|011|1997|026|003|0.75|R01|0.000|8.999|0.123"));
}

void RateLoadTest::emptyTable()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // With no year in the table there is none to delete: the deleted year stays unset, not 0, and
    // the rows still go in.
    const RateLoadResult result = RateLoad(db.connection()).run(write(yearRows(2026)));
    QVERIFY2(result.succeeded, qPrintable(result.message));
    QCOMPARE(result.deletedYear, std::nullopt);
    QCOMPARE(result.deletedRows, 0);
    QCOMPARE(result.insertedRows, 4);
    QCOMPARE(years(db.connection()), QList<int>{2026});
}

void RateLoadTest::storesValuesAsBothEnginesRoundThem()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QList<DbfReader::Field> fields = RateFile::fields();
    // The file's fields get more decimals than the table's columns have, so that the load has
    // something to round.
    fields[5].width = 6;
    fields[5].decimals = 3;
    fields[7].decimals = 4;
    fields[8].decimals = 4;
    fields[9].decimals = 4;
    // A final 5 goes away from zero, also below zero: 0.745 becomes 0.75, 1.2345 becomes 1.235 and
    // -1.0005 becomes -1.001. Rounding half to even would give 0.74, 1.234 and -1.000. 8.9995
    // carries over to 9.000, and 140.0004 drops to 140.000.
    const Rows rows = {{"46", "017", "2026", "026", "003", "0.745", "R05", "1.2345", "8.9995", "0.0745"},
                       {"46", "017", "2026", "026", "003", "0.755", "R06", "-1.0005", "140.0004", "-0.0745"}};
    const RateLoadResult result = RateLoad(db.connection()).run(write(rows, fields));
    QVERIFY2(result.succeeded, qPrintable(result.message));
    QCOMPARE(tableRows(db.connection()), (QStringList{"46|017|2026|026|003|0.75|R05|1.235|9.000|0.075",
                                                      "46|017|2026|026|003|0.76|R06|-1.001|140.000|-0.075"}));
}

void RateLoadTest::failureLeavesTheTableAsItWas_data()
{
    // The backend must be the first column, because row() below streams it before the other
    // values.
    TestDatabase::addBackendColumn();
    QTest::addColumn<QString>("file"); // "missing", "text", or empty for `rows`
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("fieldCount");
    QTest::addColumn<bool>("textFields"); // every field text 12 wide, to hold what a column does not
    QTest::addColumn<QStringList>("complaint");

    const Rows good = yearRows(2000);
    Rows wide = good;
    wide.append(rate(QStringLiteral("0170"), 2000, QStringLiteral("R09"), QStringLiteral("0.05")));
    Rows notANumber = good;
    notANumber.append(rate(QStringLiteral("099"), 2000, QStringLiteral("R09"), QStringLiteral("0.0.5")));
    Rows tooLarge = good;
    tooLarge.append(rate(QStringLiteral("099"), 2000, QStringLiteral("R09"), QStringLiteral("12345678.5")));
    Rows noKey = good;
    noKey.append(rate(QStringLiteral("099"), 2000, QString(), QStringLiteral("0.05")));
    Rows twice = good;
    // A copy of record 2, so the complaint about record 5 must name county 017 and span R05.
    twice.append(good.at(1));
    Rows fractionalYear = good;
    fractionalYear.append(rate(QStringLiteral("099"), 2000, QStringLiteral("R09"), QStringLiteral("0.05")));
    // rate() takes the year as an int, so the fraction has to be put in afterwards.
    fractionalYear.last()[2] = QStringLiteral("2000.5");

    for (const QString &backend : TestDatabase::backends()) {
        // Names the row after case and backend and hands it back with the backend already in it.
        // The values streamed after it must follow the order of the remaining columns: file, rows,
        // fieldCount, textFields, complaint.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s/%s", name, qPrintable(backend)) << backend;
        };
        row("missing file") << "missing" << Rows() << 10 << false << QStringList{"does not exist"};
        row("not a dBase table") << "text" << Rows() << 10 << false << QStringList{"is not a dBase III or IV table"};
        // The row is cut to nine values along with the fields, since the writer gets both lists.
        row("nine fields") << "" << Rows{good.first().mid(0, 9)} << 9 << false
                           << QStringList{"has 9 fields; a rate file has 10", "state code, county code, year"};
        row("text too wide") << "" << wide << 10 << true
                             << QStringList{"record 5, field COUNTY_CD", "\"0170\"", "at most 3 characters"};
        row("not a number") << "" << notANumber << 10 << false << QStringList{"record 5, field RATE", "\"0.0.5\""};
        row("number too large") << "" << tooLarge << 10 << true
                                << QStringList{"record 5, field RATE", "\"12345678.5\"", "digits before the point"};
        row("year with a fraction") << "" << fractionalYear << 10 << true
                                    << QStringList{"record 5, field YEAR", "\"2000.5\"", "whole number"};
        // 12026 is a whole number and would fit into 16 bits, so it is refused as a year and not
        // for its size. With five digits it needs the wider text fields.
        row("year the calendar cannot take") << "" << Rows{rate(QStringLiteral("017"), 12026, QStringLiteral("R05"),
                                                                 QStringLiteral("0.05"))}
                                             << 10 << true
                                             << QStringList{"record 1, field YEAR: 12026 is not a crop year"};
        row("empty key field") << "" << noKey << 10 << false << QStringList{"record 5, field R_SPAN is empty"};
        row("key twice in the file") << "" << twice << 10 << false
                                     << QStringList{"record 5 repeats the key", "county_code 017", "r_span R05"};
        // The load replaces 1997, so the rows of 1998 are still there and the first record meets
        // its own key. The same file for 1997 would load, as fileOfTheOldestYear shows.
        row("key already in the table") << "" << yearRows(1998) << 10 << false
                                         << QStringList{"record 1 repeats the key", "year 1998"};
        // A proper table with ten fields and no records. Loading it would delete a year and put
        // nothing in its place.
        row("no rates") << "" << Rows() << 10 << false << QStringList{"holds no rates"};
    }
}

void RateLoadTest::failureLeavesTheTableAsItWas()
{
    QFETCH(QString, backend);
    QFETCH(QString, file);
    QFETCH(Rows, rows);
    QFETCH(int, fieldCount);
    QFETCH(bool, textFields);
    QFETCH(QStringList, complaint);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillYears(db, {1997, 1998, 1999}));
    const QStringList before = tableRows(db.connection());
    // Proves that the table was filled and read, so that the comparisons with `before` mean
    // something.
    QCOMPARE(before.size(), 12);

    QString path;
    if (file == QLatin1String("missing")) {
        path = m_dir.filePath(QStringLiteral("no such file.dbf"));
    } else if (file == QLatin1String("text")) {
        path = m_dir.filePath(QStringLiteral("rates.csv"));
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("state_code,county_code,year,type_code,practice_code,coverage,r_span,low_aph,high_aph,rate\n");
    } else {
        QList<DbfReader::Field> fields = RateFile::fields().mid(0, fieldCount);
        for (DbfReader::Field &field : fields) {
            // The name is kept because the complaints quote it, as in "field COUNTY_CD"; only type
            // and width change.
            if (textFields)
                field = {field.name, 'C', 12, 0};
        }
        path = write(rows, fields);
    }

    RateLoad load(db.connection());
    QStringList statuses;
    load.setStatusHandler([&](const QString &text) { statuses << text; });
    const RateLoadResult result = load.run(path);
    QVERIFY(!result.succeeded);
    // The file is at fault here, not the database; lockedDatabaseIsADatabaseFailure covers the
    // opposite case.
    QVERIFY(!result.databaseFailed);
    // Only fragments are compared, so the wording between them may change without breaking the
    // test.
    for (const QString &piece : complaint)
        QVERIFY2(result.message.contains(piece), qPrintable(result.message));
    QVERIFY2(result.message.contains(path), qPrintable(result.message));
    QVERIFY2(result.message.endsWith(QLatin1String("The rate table was left as it was.")), qPrintable(result.message));
    // The counts tell what stayed in the table, so they are 0 even if rows were deleted and
    // brought back.
    QCOMPARE(result.deletedRows, 0);
    QCOMPARE(result.insertedRows, 0);
    QVERIFY(!statuses.contains(QStringLiteral("Done")));
    QCOMPARE(statuses.last(), QStringLiteral("Ready"));

    QCOMPARE(tableRows(db.connection()), before);
    // Nothing of the load is pending, and nothing holds the database: another
    // program writes and commits, and so does this connection.
    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);
    QCOMPARE(tableRows(other), before);
    {
        // Opening for writing would fail if the load had kept its lock. The block ends the
        // savepoint before the first connection commits.
        Savepoint write(other, Savepoint::Access::Write);
        QVERIFY2(write.isOpen(), lastErrorOf(other));
        // The result of the delete is not looked at here; the last check of the test finds 1999
        // gone.
        QSqlQuery(other.database()).exec(QStringLiteral("DELETE FROM current_nisilage_rate WHERE year = 1999"));
        QVERIFY2(write.commit(), lastErrorOf(other));
    }
    // Anything the load had left pending would be committed here and show up in the years. Only
    // 1997 and 1998 may remain, as the other connection removed 1999.
    QVERIFY(db.connection().commit());
    QCOMPARE(years(db.connection()), (QList<int>{1997, 1998}));
}

// SQLite alone, because there one writer locks the whole database.
void RateLoadTest::lockedDatabaseIsADatabaseFailure()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(fillYears(db, {1997, 1998, 1999}));
    const QStringList before = tableRows(db.connection());
    // Another program holds the write lock for as long as the load waits.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM current_nisilage_rate WHERE year = 1999")));
    Connection loader;
    db.configure(loader);
    // In milliseconds, and set before connect() because it is an option of opening the connection.
    // It keeps the wait for the lock short.
    loader.DbParm = QStringLiteral("QSQLITE_BUSY_TIMEOUT=200");
    QCOMPARE(loader.connect(), 0);

    const RateLoadResult result = RateLoad(loader).run(write(yearRows(2000)));
    QVERIFY(!result.succeeded);
    QVERIFY(result.databaseFailed);
    // 5 is SQLite's code for a busy database.
    QVERIFY2(result.message.contains(QLatin1String("the database cannot be written now. DB Error Code: 5")),
             qPrintable(result.message));
    // The loader must not keep a write of its own open after giving up.
    QVERIFY(!loader.isWriting());
    // Releases the lock and brings back the 1999 rows, whose deletion was never committed; only
    // then can the table equal `before`.
    db.connection().rollbackWrite();
    QCOMPARE(tableRows(loader), before);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RateLoadTest)
#include "tst_RateLoad.moc"
