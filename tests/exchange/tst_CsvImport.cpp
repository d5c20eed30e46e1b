// Imports CSV files into fixture databases and reads back what was stored.
#include "CsvImport.h"
#include "RecordingMessages.h"
#include "SqlValue.h"
#include "TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString historyHeader = QStringLiteral("year,ssn_taxid,stat_code,county_code,liability");

// The rows of a query, each as its values joined by '|', null as "null". The
// columns from `firstDecimal` on are decimals of the given places (SQLite hands
// them back as plain numbers).
QStringList rows(Connection &connection, const QString &sql, int firstDecimal = 99, int places = 2)
{
    QSqlQuery query(connection.database());
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QStringList result;
    if (!query.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return result;
    }
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            values << (value.isNull()       ? QStringLiteral("null")
                       : i >= firstDecimal ? SqlValue::toDecimal(value, places).toString()
                                           : value.toString());
        }
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

const char historySql[] = "SELECT year, ssn_taxid, stat_code, county_code, crop_code, liability, premium, indemnity, "
                          "acres_plt, yield FROM farm_info ORDER BY ssn_taxid, year";

// A database with producers 111 and 112 of county 46/017; 111 has its 2019
// row (liability 100) committed.
struct Fixture
{
    explicit Fixture(const QString &backend) : db(backend)
    {
        ready = db.isReady()
                && db.exec("INSERT INTO producer_info (ssn_taxid, state_code, county_code, last_name) VALUES "
                           "('111', '46', '017', 'Kvale'), ('112', '46', '017', 'Berg')")
                && db.exec("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, liability) "
                           "VALUES (2019, '111', '46', '017', '041', 100)")
                && db.connection().commit();
    }

    QString file(const QByteArray &content, const QString &name = QStringLiteral("in.csv"))
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return path;
    }

    ImportReport import(ExchangeTable::Kind kind, const QString &path, bool replace = false, bool dryRun = false)
    {
        CsvImport import(db.connection(), ExchangeTable(kind));
        import.setReplace(replace);
        import.setDryRun(dryRun);
        return import.run(path);
    }

    ImportReport history(const QByteArray &content, bool replace = false, bool dryRun = false)
    {
        return import(ExchangeTable::Kind::History, file(content), replace, dryRun);
    }

    QStringList history() { return rows(db.connection(), QString::fromLatin1(historySql), 5); }

    TestDatabase db;
    QTemporaryDir dir;
    RecordingMessages messages;
    bool ready = false;
};

QByteArray problemsText(const ImportReport &report)
{
    QStringList lines{report.fileError, report.databaseError};
    for (const ImportProblem &problem : report.problems)
        lines << QStringLiteral("%1 %2 \"%3\": %4").arg(problem.line).arg(problem.column, problem.value, problem.reason);
    return lines.join(QLatin1Char('\n')).toUtf8();
}

} // namespace

class CsvImportTest : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatSpreadsheetsWrite_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void readsWhatSpreadsheetsWrite();
    void valuesAsTyped_data();
    void valuesAsTyped();
    void badLineInTheMiddleWritesNothing_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void badLineInTheMiddleWritesNothing();
    void lineNumbersCountEveryLineOfTheFile();
    void existingKeys_data();
    void existingKeys();
    void keysThatCannotBeTaken_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void keysThatCannotBeTaken();
    void dryRunWritesNothing();
    void filesThatAreRefusedWhole_data();
    void filesThatAreRefusedWhole();
    void reportNamesTheFirstHundredBadLines();
};

void CsvImportTest::readsWhatSpreadsheetsWrite()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const ImportReport producers = fixture.import(ExchangeTable::Kind::Producers,
                                                  QStringLiteral(TUVARY_FIXTURES "/spreadsheet-producers.csv"));
    QVERIFY2(producers.succeeded(), problemsText(producers));
    QCOMPARE(producers.inserted, 2);
    QVERIFY(producers.written);
    QCOMPARE(rows(fixture.db.connection(),
                  "SELECT first_name, last_name, company_name, address, city, county_name, agency_cd, id_type "
                  "FROM producer_info WHERE ssn_taxid LIKE '987-65-%' ORDER BY ssn_taxid"),
             (QStringList{QString::fromUtf8("Søren|Ødegård|Kvale \"North\" Farms, Inc.|28150 SD Hwy 34\r\nUnit 2|"
                                            "Gann Valley|Buffalo|MRC-0105|null"),
                          "Anna|Berg|null|12 Main St|Gann Valley|Buffalo|MRC-0105|null"}));

    // Decimals round half away from zero to the column's places, as a save does;
    // the crop code the file leaves out is corn's.
    const ImportReport history = fixture.import(ExchangeTable::Kind::History,
                                                QStringLiteral(TUVARY_FIXTURES "/spreadsheet-history.csv"));
    QVERIFY2(history.succeeded(), problemsText(history));
    QCOMPARE(history.inserted, 3);
    QCOMPARE(rows(fixture.db.connection(), QString::fromLatin1(historySql).replace("FROM farm_info",
                                                                                   "FROM farm_info WHERE ssn_taxid "
                                                                                   "LIKE '987-65-%'"),
                  5),
             (QStringList{"2020|987-65-0001|46|017|041|45250.01|2715.00|0.00|320.00|118.40",
                          "2021|987-65-0001|46|017|041|null|null|null|0.00|0.00",
                          "2020|987-65-0002|46|017|041|12000.50|-0.01|1500.13|185.50|102.30"}));
    QVERIFY(fixture.messages.shown.isEmpty());
}

void CsvImportTest::valuesAsTyped_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty when refused
    QTest::addColumn<QString>("refusal"); // a piece of the reason

    const QString negative = QStringLiteral("You must enter 0 or a number > 0");
    QTest::newRow("negative liability") << "liability" << "-5" << "" << negative;
    QTest::newRow("liability below zero by less than a cent") << "liability" << "-0.004" << "" << negative;
    QTest::newRow("empty liability") << "liability" << "" << "null" << "";
    QTest::newRow("zero liability") << "liability" << "0" << "0.00" << "";
    QTest::newRow("half a cent rounds up") << "liability" << "1250.005" << "1250.01" << "";
    QTest::newRow("negative premium rounds away from zero") << "premium" << "-2.345" << "-2.35" << "";
    QTest::newRow("yield wider than its column") << "yield" << "123456789" << "" << "at most 8 digits before the point";
    QTest::newRow("decimal comma") << "acres_plt" << "12,5" << "" << "takes a number";
    QTest::newRow("year with a fraction") << "year" << "2020.5" << "" << "takes a whole number";
    QTest::newRow("crop code left empty") << "crop_code" << "" << "041" << "";
    QTest::newRow("crop code given") << "crop_code" << "042" << "042" << "";
    QTest::newRow("crop code too wide") << "crop_code" << "04100" << "" << "at most 4 characters";
}

void CsvImportTest::valuesAsTyped()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    QStringList header{"year", "ssn_taxid", "stat_code", "county_code"};
    QStringList values{"2020", "111", "46", "017"};
    if (header.contains(column)) {
        values[header.indexOf(column)] = typed;
    } else {
        header << column;
        values << typed;
    }
    // Semicolons, as where the comma is the decimal point.
    const ImportReport report = fixture.history((header.join(';') + "\n" + values.join(';') + "\n").toUtf8());
    if (refusal.isEmpty()) {
        QVERIFY2(report.succeeded(), problemsText(report));
        const bool decimal = column != QLatin1String("year") && column != QLatin1String("crop_code");
        QCOMPARE(rows(fixture.db.connection(), QStringLiteral("SELECT %1 FROM farm_info WHERE year = 2020").arg(column),
                      decimal ? 0 : 99),
                 QStringList{stored});
        return;
    }
    QCOMPARE(report.badLines, 1);
    QCOMPARE(report.problems.size(), 1);
    const ImportProblem problem = report.problems.first();
    QCOMPARE(problem.line, 2);
    QCOMPARE(problem.column, column);
    QCOMPARE(problem.value, typed);
    QVERIFY2(problem.reason.contains(refusal), qPrintable(problem.reason));
    QCOMPARE(fixture.history().size(), 1);
}

void CsvImportTest::badLineInTheMiddleWritesNothing()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const QStringList before = fixture.history();
    // Line 3 is blank; line 5 is bad.
    const ImportReport report = fixture.history(historyHeader.toUtf8()
                                                + "\n2020,111,46,017,10\n\n2021,111,46,017,20\n"
                                                  "2022,111,46,017,-5\n2023,111,46,017,30\n");
    QCOMPARE(report.badLines, 1);
    QVERIFY(!report.written);
    QCOMPARE(report.problems.size(), 1);
    QCOMPARE(report.problems.first().line, 5);
    QCOMPARE(report.problems.first().column, "liability");
    QCOMPARE(report.problems.first().value, "-5");
    QCOMPARE(report.problems.first().reason, "You must enter 0 or a number > 0");
    QCOMPARE(fixture.history(), before);

    // Nothing of the refused import lingers: the mended file goes in whole.
    const ImportReport mended = fixture.history(historyHeader.toUtf8()
                                                + "\n2020,111,46,017,10\n2021,111,46,017,20\n2022,111,46,017,5\n");
    QVERIFY2(mended.succeeded(), problemsText(mended));
    QCOMPARE(mended.inserted, 3);
    QCOMPARE(fixture.history().size(), 4);
    // Committed: a second connection sees the rows.
    Connection other;
    fixture.db.configure(other);
    QCOMPARE(other.connect(), 0);
    QCOMPARE(rows(other, "SELECT COUNT(*) FROM farm_info"), QStringList{"4"});
}

void CsvImportTest::lineNumbersCountEveryLineOfTheFile()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    // A quoted address over two lines; the bad identification number is on line 4.
    const ImportReport report = fixture.import(
        ExchangeTable::Kind::Producers,
        fixture.file("ssn_taxid,state_code,county_code,address\r\n"
                     "201,46,017,\"1 Main St\r\nApt 3\"\r\n"
                     "1234567890123,46,017,2 Main St\r\n"
                     "203,46,017,3 Main St\r\n"));
    QCOMPARE(report.badLines, 1);
    QCOMPARE(report.problems.first().line, 4);
    QCOMPARE(report.problems.first().column, "ssn_taxid");
    QVERIFY2(report.problems.first().reason.contains("takes at most 12 characters"),
             qPrintable(report.problems.first().reason));

    // Lines that end in CR alone.
    const ImportReport carriageReturns = fixture.history(historyHeader.toUtf8()
                                                         + "\r2020,111,46,017,1\r2021,\"111\",46,017,2\r"
                                                           "2022,111,46,017,-3\r");
    QCOMPARE(carriageReturns.badLines, 1);
    QCOMPARE(carriageReturns.problems.first().line, 4);
}

void CsvImportTest::existingKeys_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("replace");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::newRow(qPrintable("refused/" + backend)) << backend << false;
        QTest::newRow(qPrintable("replaced/" + backend)) << backend << true;
    }
}

void CsvImportTest::existingKeys()
{
    QFETCH(QString, backend);
    QFETCH(bool, replace);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const ImportReport report =
        fixture.history(historyHeader.toUtf8() + "\n2021,111,46,017,300\n2019,111,46,017,200\n", replace);
    if (!replace) {
        QCOMPARE(report.badLines, 1);
        QCOMPARE(report.problems.first().line, 3);
        QCOMPARE(report.problems.first().column, "year, ssn_taxid, stat_code, county_code");
        QCOMPARE(report.problems.first().value, "2019, 111, 46, 017");
        QVERIFY2(report.problems.first().reason.contains("--replace"), qPrintable(report.problems.first().reason));
        QCOMPARE(rows(fixture.db.connection(), "SELECT year, liability FROM farm_info", 1), QStringList{"2019|100.00"});
        return;
    }
    QVERIFY2(report.succeeded(), problemsText(report));
    QCOMPARE(report.inserted, 1);
    QCOMPARE(report.replaced, 1);
    QCOMPARE(rows(fixture.db.connection(), "SELECT year, crop_code, liability FROM farm_info ORDER BY year", 2),
             (QStringList{"2019|041|200.00", "2021|041|300.00"}));
}

void CsvImportTest::keysThatCannotBeTaken()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const ImportReport report = fixture.history(historyHeader.toUtf8()
                                                + "\n2020,111,46,017,1\n2020,222,46,017,1\n2020,111,46,017,2\n"
                                                  "2021,,46,017,1\n");
    QVERIFY2(report.badLines == 3, problemsText(report));
    QCOMPARE(report.problems.size(), 3);
    QCOMPARE(report.problems.at(0).line, 3);
    QCOMPARE(report.problems.at(0).column, "ssn_taxid, stat_code, county_code");
    QVERIFY2(report.problems.at(0).reason.startsWith("no producer in producer_info"), problemsText(report));
    QCOMPARE(report.problems.at(1).line, 4);
    QCOMPARE(report.problems.at(1).reason, "line 2 has the same key");
    QCOMPARE(report.problems.at(2).line, 5);
    QCOMPARE(report.problems.at(2).column, "ssn_taxid");
    QCOMPARE(fixture.history().size(), 1);
}

void CsvImportTest::dryRunWritesNothing()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const ImportReport report =
        fixture.history(historyHeader.toUtf8() + "\n2021,111,46,017,300\n2019,111,46,017,200\n", true, true);
    QVERIFY2(report.succeeded(), problemsText(report));
    QCOMPARE(report.inserted, 1);
    QCOMPARE(report.replaced, 1);
    QVERIFY(!report.written);
    QCOMPARE(rows(fixture.db.connection(), "SELECT year, liability FROM farm_info", 1), QStringList{"2019|100.00"});
    // The dry run left no transaction behind: another connection writes at once.
    Connection other;
    fixture.db.configure(other);
    other.DbParm = QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
    QCOMPARE(other.connect(), 0);
    QVERIFY2(other.beginWrite(), lastErrorOf(other));
}

void CsvImportTest::filesThatAreRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown column") << QByteArray("year,ssn_taxid,stat_code,county_code,acres\n")
                                    << "in.csv line 1: \"acres\" is no column of farm_info";
    QTest::newRow("state column of the producers")
        << QByteArray("year,ssn_taxid,state_code,county_code\n") << "the state column of farm_info is named stat_code";
    QTest::newRow("column twice") << QByteArray("year,ssn_taxid,stat_code,county_code,YEAR\n")
                                  << "names the column year twice";
    QTest::newRow("key column missing") << QByteArray("year,ssn_taxid,stat_code,liability\n")
                                        << "lacks the key column county_code";
    QTest::newRow("empty file") << QByteArray() << "in.csv is empty";
    QTest::newRow("unclosed quote") << QByteArray("year,ssn_taxid,stat_code,county_code\n2020,\"111,46,017\n")
                                    << "the record from line 2 on is never closed";
    QTest::newRow("quote inside a field") << QByteArray("year,ssn_taxid,stat_code,county_code\n2020,1\"11,46,017\n")
                                          << "in.csv line 2: this is no valid CSV";
}

void CsvImportTest::filesThatAreRefusedWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const ImportReport report = fixture.history(content);
    QVERIFY2(report.fileError.contains(error), qPrintable(report.fileError));
    QVERIFY(!report.written);
    QCOMPARE(fixture.history().size(), 1);
}

void CsvImportTest::reportNamesTheFirstHundredBadLines()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    QByteArray content = historyHeader.toUtf8() + "\n2000,111,46,017,1\n";
    // Each line bad only by its liability, its crop year and key fine.
    for (int producer = 1000; producer < 1150; ++producer)
        content += "1999," + QByteArray::number(producer) + ",46,017,-1\n";
    // Not UTF-8 (a Latin-1 ä), a short line.
    content += "2001,M\xe4rz,46,017,1\n2002,111,46\n";
    const ImportReport report = fixture.history(content);
    QCOMPARE(report.badLines, 152);
    QCOMPARE(report.problems.size(), 100);
    QCOMPARE(report.problems.first().line, 3);
    QCOMPARE(report.problems.last().line, 102);
    QCOMPARE(fixture.history().size(), 1);

    const ImportReport tail = fixture.history(historyHeader.toUtf8() + "\n2001,M\xe4rz,46,017,1\n2002,111,46\n");
    QCOMPARE(tail.problems.size(), 2);
    QCOMPARE(tail.problems.at(0).column, "ssn_taxid");
    QVERIFY2(tail.problems.at(0).reason.contains("no UTF-8 text"), problemsText(tail));
    QCOMPARE(tail.problems.at(1).reason, "the line has 3 fields; the header names 5 columns");
}

QTEST_GUILESS_MAIN(CsvImportTest)
#include "tst_CsvImport.moc"
