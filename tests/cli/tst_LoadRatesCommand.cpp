// Runs the built tuvary-cli load-rates on test databases, and the demo rate
// file that init --demo leaves in the program folder.
#include "CliRun.h"
#include "reference/DbfWriter.h"
#include "reference/RateFile.h"
#include "TestDatabase.h"

#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the years back in ascending order, so they can be compared with a literal list. A query
// that fails yields no rows and thus an empty list, which matches none of the expected lists.
QList<int> years(Connection &connection)
{
    QSqlQuery query(connection.database());
    QList<int> result;
    query.exec(QStringLiteral("SELECT DISTINCT year FROM current_nisilage_rate ORDER BY year"));
    while (query.next())
        result << query.value(0).toInt();
    return result;
}

// A failed query gives -1, which no real count can equal, so it shows up as a mismatch and not as
// an empty table.
int rowCount(Connection &connection)
{
    QSqlQuery query(connection.database());
    query.exec(QStringLiteral("SELECT COUNT(*) FROM current_nisilage_rate"));
    return query.next() ? query.value(0).toInt() : -1;
}

// Turns the test database's own settings into command-line options, so that the separate process
// opens the same database the test looks into.
QStringList options(const TestDatabase &db)
{
    return connectionOptions(db.dbms(), db.database(), db.dbParm());
}

} // namespace

// The tests that need rates put rows in the table, write a rate file, run the program as a
// separate process and then compare both its report and the table. The _data slots supply the rows
// for the slot of the same name.
class LoadRatesCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsAndReports_data();
    void loadsAndReports();
    void failureTellsWhyAndChangesNothing_data();
    void failureTellsWhyAndChangesNothing();
    void wrongUse_data();
    void wrongUse();
    void demoRateFileLoadsAtOnce();

private:
    // Returns the path of the new file, or an empty string if any step of the writing failed;
    // callers check for that before they run the program.
    QString writeRates(int year, int rows);
    bool fillYears(TestDatabase &db, const QList<int> &fillYears);

    // One folder serves all the tests of this object, both for the rate files and as the home of
    // most program runs. It goes away with the object.
    QTemporaryDir m_home;
    // Counts up across tests and data rows, because they share m_home; without it a later file
    // would take the name of an earlier one.
    int m_files = 0;
};

// `rows` rates of one year, one county a row.
QString LoadRatesCommandTest::writeRates(int year, int rows)
{
    // The first file is "rates 1.dbf". The space in the name also checks that the path reaches the
    // program as one argument.
    const QString path = m_home.filePath(QStringLiteral("rates %1.dbf").arg(++m_files));
    DbfWriter writer;
    bool written = writer.create(path, RateFile::fields());
    for (int i = 0; i < rows && written; ++i) {
        // Counties are numbered from 1 and padded to three digits, so three rows give 001, 002 and
        // 003. The first record therefore has the same county as the rows of fillYears().
        written = writer.append({"46", QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString::number(year),
                                 "026", "003", "0.75", "R05", "18.000", "20.849", "0.064"});
    }
    // close() stands first so that it runs even after a failed append; the other way round, &&
    // would skip it.
    written = writer.close() && written;
    return written ? path : QString();
}

// Adds one row of county 001 for each year. The commit is needed because the program reads through
// a connection of its own and would not see pending rows. At the first failed insert it returns
// false without committing.
bool LoadRatesCommandTest::fillYears(TestDatabase &db, const QList<int> &fillYears)
{
    for (const int year : fillYears) {
        if (!db.exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                    "practice_code, coverage, r_span, rate) VALUES ('46', '001', %1, '026', '003', "
                                    "0.75, 'R05', 0.05)")
                         .arg(year)))
            return false;
    }
    return db.connection().commit();
}

void LoadRatesCommandTest::loadsAndReports_data()
{
    TestDatabase::addBackendColumn();
    TestDatabase::addBackendRows();
}

// The table starts with one row for each of three years. Loading 2000 pushes out 1997, so 3 - 1 +
// 3 = 5 rows remain.
void LoadRatesCommandTest::loadsAndReports()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillYears(db, {1997, 1998, 1999}));
    const QString path = writeRates(2000, 3);
    QVERIFY(!path.isEmpty());

    const CliRun run = runCli(QStringList{QStringLiteral("load-rates"), path} + options(db), m_home.path());
    // Standard error is compared before the exit code, so a failed run shows its message and not
    // just a number.
    QVERIFY2(run.errLines.isEmpty(), qPrintable(run.errLines.join('\n')));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines, (QStringList{"Rates in the database have been successfully updated",
                                        "Deleted 1 rows of the crop year 1997.",
                                        QStringLiteral("Inserted 3 rows from %1.").arg(path),
                                        "Oldest crop year 1998, newest crop year 2000."}));
    // The table itself is read as well, since the report alone would not prove that the changes
    // were committed.
    QCOMPARE(years(db.connection()), (QList<int>{1998, 1999, 2000}));
    QCOMPARE(rowCount(db.connection()), 5);
}

void LoadRatesCommandTest::failureTellsWhyAndChangesNothing_data()
{
    TestDatabase::addBackendColumn();
    TestDatabase::addBackendRows();
}

// Only the first of the three records clashes with the table; counties 002 and 003 of 1998 are
// new. The load must still be all or nothing: no new county stays, and 1997 is not deleted either.
void LoadRatesCommandTest::failureTellsWhyAndChangesNothing()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(fillYears(db, {1997, 1998, 1999}));
    // County 001 of 1998 is in the table already.
    const QString path = writeRates(1998, 3);
    QVERIFY(!path.isEmpty());

    const CliRun run = runCli(QStringList{QStringLiteral("load-rates"), path} + options(db), m_home.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.outLines.isEmpty());
    QCOMPARE(run.errLines.size(), 1);
    // The start and the end of the message are checked separately, which leaves the wording of the
    // key between them open.
    QVERIFY2(run.errLines.first().startsWith(
                 QStringLiteral("tuvary-cli: The rates were not updated: %1, record 1 repeats the key").arg(path)),
             qPrintable(run.errLines.first()));
    QVERIFY2(run.errLines.first().endsWith(QLatin1String("The rate table was left as it was.")),
             qPrintable(run.errLines.first()));
    QCOMPARE(years(db.connection()), (QList<int>{1997, 1998, 1999}));
    QCOMPARE(rowCount(db.connection()), 3);
}

// Rows without --database get the options of a working test database from wrongUse(), so only the
// mistake under test can stop them.
void LoadRatesCommandTest::wrongUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("two files") << QStringList{"a.dbf", "b.dbf", "--dbms", "SQLite", "--database", "x.db"} << 2
                               << "takes one rate file, not 2";
    QTest::newRow("unknown option") << QStringList{"--year", "2000", "a.dbf"} << 2 << "Unknown option 'year'";
    QTest::newRow("missing rate file") << QStringList{"no-such.dbf"} << 2 << "no-such.dbf does not exist";
    // This is the one row with exit code 1: a failed connection is told apart from wrong arguments
    // or a missing rate file, which give 2.
    QTest::newRow("missing database") << QStringList{"a.dbf", "--dbms", "SQLite", "--database", "missing.db"} << 1
                                      << "cannot connect to the database";
}

void LoadRatesCommandTest::wrongUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, complaint);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // Adding the options to a row that names its own database would give --database twice and hide
    // the case being tested.
    if (!arguments.contains(QLatin1String("--database")))
        arguments << options(db);
    const CliRun run = runCli(QStringList{QStringLiteral("load-rates")} + arguments, m_home.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errLines.join('\n').contains(complaint), qPrintable(run.errLines.join('\n')));
}

// Uses a home of its own, not m_home, so that init finds no rate file from another run.
void LoadRatesCommandTest::demoRateFileLoadsAtOnce()
{
    QTemporaryDir home;
    const QString database = home.filePath(QStringLiteral("tuvary.db"));
    const QStringList sqlite{QStringLiteral("--dbms"), QStringLiteral("SQLite"), QStringLiteral("--database"), database};
    const CliRun init = runCli(QStringList{QStringLiteral("init"), QStringLiteral("--demo")} + sqlite, home.path());
    QCOMPARE(init.exitCode, 0);
    // The program folder is <data home>/tuvary.
    const QString rateFile = home.filePath(QStringLiteral("tuvary/currates.dbf"));
    QVERIFY(QFile::exists(rateFile));
    // The expected years follow the clock. Run in 2025, lastCropYear is 2024: the file holds 2025,
    // loading it deletes 2022, and 2023 to 2025 remain.
    const int lastCropYear = QDate::currentDate().year() - 1;
    QVERIFY2(init.out.contains(QStringLiteral("Wrote the demo rate file %1 with the rates of the crop year %2")
                                   .arg(rateFile)
                                   .arg(lastCropYear + 1)),
             qPrintable(init.out));

    // Without a file named, load-rates takes the program folder's.
    const CliRun load = runCli(QStringList{QStringLiteral("load-rates")} + sqlite, home.path());
    QVERIFY2(load.exitCode == 0, qPrintable(load.errLines.join('\n')));
    QVERIFY2(load.outLines.contains(QStringLiteral("Deleted 96 rows of the crop year %1.").arg(lastCropYear - 2)),
             qPrintable(load.out));
    QVERIFY2(load.outLines.contains(QStringLiteral("Inserted 96 rows from %1.").arg(rateFile)), qPrintable(load.out));
    QVERIFY2(load.outLines.contains(QStringLiteral("Oldest crop year %1, newest crop year %2.")
                                        .arg(lastCropYear - 1)
                                        .arg(lastCropYear + 1)),
             qPrintable(load.out));

    // A second demo database leaves the rate file there as it is.
    QFile file(rateFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are taken before the second init, and the file is closed so that the same QFile
    // can be opened again afterwards and read from its start.
    const QByteArray before = file.readAll();
    file.close();
    // Same home but another database, so init meets the existing rate file. Comparing the bytes
    // afterwards proves more than the "Kept" message does.
    const CliRun again = runCli({QStringLiteral("init"), QStringLiteral("--demo"), QStringLiteral("--database"),
                                 home.filePath(QStringLiteral("second.db"))},
                                home.path());
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains(QStringLiteral("Kept the rate file %1").arg(rateFile)), qPrintable(again.out));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// The tests need only a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(LoadRatesCommandTest)
#include "tst_LoadRatesCommand.moc"
