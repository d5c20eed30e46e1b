// Imports CSV files into fixture databases and reads back what was stored.
#include "exchange/CsvImport.h"
#include "exchange/CsvReader.h"
#include "RecordingMessages.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs CsvImport against small databases and checks both the report it returns and the rows it
// leaves behind. A Fixture seeds and commits its data, writes the CSV bytes to a temporary file
// and hands the path to a new CsvImport on its own connection; rows() then reads the tables back
// as text for comparing. Tests with a backend column run on the backends TestDatabase names, the
// others on SQLite alone. Since the fixture already holds one history row, a refused import shows
// as a table that still has exactly that row.
const QString historyHeader = QStringLiteral("year,ssn_taxid,stat_code,county_code,liability");

// The rows of a query, each as its values joined by '|', null as "null". The
// columns from `firstDecimal` on are decimals of the given places (SQLite hands
// them back as plain numbers).
QStringList rows(Connection &connection, const QString &sql, int firstDecimal = 99, int places = 2)
{
    QSqlQuery query(connection.database());
    // Asks the driver for numerics as strings where it can give them, so that decimals do not pass
    // through a double.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QStringList result;
    // A query that fails gives an empty list; the warning carries its SQL and the driver's error,
    // which the comparison afterwards could not show.
    if (!query.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return result;
    }
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            // Null is asked first, so that an empty decimal reads "null" and is not converted.
            // With firstDecimal 1, a year and a liability of 2019 and 100 become "2019|100.00";
            // the default of 99 lies beyond the columns queried here and leaves them all as they
            // come.
            values << (value.isNull()       ? QStringLiteral("null")
                       : i >= firstDecimal ? SqlValue::toDecimal(value, places).toString()
                                           : value.toString());
        }
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

// The column order matters: the decimals start at index 5 with liability, the number history()
// passes to rows(). One test also replaces the words "FROM farm_info" to add a condition, so they
// must stay in one piece.
const char historySql[] = "SELECT year, ssn_taxid, stat_code, county_code, crop_code, liability, premium, indemnity, "
                          "acres_plt, yield FROM farm_info ORDER BY ssn_taxid, year";

// A database with producers 111 and 112 of county 46/017; 111 has its 2019
// row (liability 100) committed. The worksheet's lists offer the counties
// 46/017 and 06/001, the mailing states SD and CA and the agency MRC-0105.
struct Fixture
{
    // The steps are chained, so the first that fails skips the rest and leaves ready false, which
    // each test checks before going on. Counties go in before producers and producers before their
    // history, so that a row finds what it refers to. The commit at the end keeps these rows out
    // of the transaction of a later import, whose undoing would otherwise take them along.
    explicit Fixture(const QString &backend) : db(backend)
    {
        ready = db.isReady()
                && db.exec("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) VALUES "
                           "('46', 'South Dakota', '017', 'Buffalo'), ('06', 'California', '001', 'Alameda')")
                && db.exec("INSERT INTO state_abbrev (state_abbrev) VALUES ('SD'), ('CA')")
                && db.exec("INSERT INTO agency_db (agency_cd, agency_nm) VALUES ('MRC-0105', 'Missouri River')")
                && db.exec("INSERT INTO producer_info (ssn_taxid, state_code, county_code, last_name) VALUES "
                           "('111', '46', '017', 'Kvale'), ('112', '46', '017', 'Berg')")
                && db.exec("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, liability) "
                           "VALUES (2019, '111', '46', '017', '041', 100)")
                && db.connection().commit();
    }

    // Opened without text mode, so that the CR and LF bytes of a test reach the importer unchanged
    // on every platform. A second file of the same name overwrites the first. The default name
    // shows up in the error messages some tests expect, such as "in.csv is empty".
    QString file(const QByteArray &content, const QString &name = QStringLiteral("in.csv"))
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(content);
        return path;
    }

    // Each call makes its own CsvImport, so no option carries over from one import to the next in
    // the same test.
    ImportReport import(ExchangeTable::Kind kind, const QString &path, bool replace = false, bool dryRun = false,
                        TextEncoding encoding = TextEncoding::Utf8)
    {
        CsvImport import(db.connection(), ExchangeTable(kind));
        import.setReplace(replace);
        import.setDryRun(dryRun);
        import.setEncoding(encoding);
        return import.run(path);
    }

    ImportReport producers(const QByteArray &content, TextEncoding encoding = TextEncoding::Utf8)
    {
        return import(ExchangeTable::Kind::Producers, file(content), false, false, encoding);
    }

    // Given content, history() imports it; the overload without arguments reads the stored table
    // back.
    ImportReport history(const QByteArray &content, bool replace = false, bool dryRun = false)
    {
        return import(ExchangeTable::Kind::History, file(content), replace, dryRun);
    }

    QStringList history() { return rows(db.connection(), QString::fromLatin1(historySql), 5); }

    TestDatabase db;
    // The directory and the files in it are removed when the fixture goes.
    QTemporaryDir dir;
    RecordingMessages messages;
    bool ready = false;
};

// Gives the message for a failed check: the file error and the database error on lines of their
// own, then one line for each problem, such as 5 liability "-5": and the reason. Column, value and
// reason go into one arg() call, which fills them in a single pass, so a percent sign in a
// reported value is not taken for a place marker.
QByteArray problemsText(const ImportReport &report)
{
    QStringList lines{report.fileError, report.databaseError};
    for (const ImportProblem &problem : report.problems)
        lines << QStringLiteral("%1 %2 \"%3\": %4").arg(problem.line).arg(problem.column, problem.value, problem.reason);
    return lines.join(QLatin1Char('\n')).toUtf8();
}

} // namespace

// Each test, and each data row of it, builds a Fixture of its own, so none sees what another has
// imported and they can run alone or in another order.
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
    void fileOfManyBlocksBadAtItsEnd_data();
    void fileOfManyBlocksBadAtItsEnd();
    void existingKeys_data();
    void existingKeys();
    void replacesAcrossManyBatches_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void replacesAcrossManyBatches();
    void keysThatCannotBeTaken_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void keysThatCannotBeTaken();
    void dryRunWritesNothing();
    void filesThatAreRefusedWhole_data();
    void filesThatAreRefusedWhole();
    void reportNamesTheFirstHundredBadLines();
    void producerCodesAndLists_data();
    void producerCodesAndLists();
    void historyFindsItsProducerAfterPadding();
    void encodings_data();
    void encodings();
    void byteOrderMarkMeansUtf8();
    void limitsCountCharacters_data();
    void limitsCountCharacters();
    void hugeValuesAreReportedShort();
};

void CsvImportTest::readsWhatSpreadsheetsWrite()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    // The producers have to go in first: the history file's lines refer to them, and a history
    // line without its producer is refused.
    const ImportReport producers = fixture.import(ExchangeTable::Kind::Producers,
                                                  QStringLiteral(TUVARY_FIXTURES "/spreadsheet-producers.csv"));
    QVERIFY2(producers.succeeded(), problemsText(producers));
    QCOMPARE(producers.inserted, 2);
    QVERIFY(producers.written);
    // The expected text holds what is easily lost on the way: letters outside ASCII, quotes and a
    // comma within a field, and a CR LF inside an address, which is data there and not the end of
    // a record. Fields without a value are expected as null, not as empty text.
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
    // The condition is slipped in before ORDER BY, so that the fixture's own 2019 row stays out of
    // the comparison.
    QCOMPARE(rows(fixture.db.connection(), QString::fromLatin1(historySql).replace("FROM farm_info",
                                                                                   "FROM farm_info WHERE ssn_taxid "
                                                                                   "LIKE '987-65-%'"),
                  5),
             (QStringList{"2020|987-65-0001|46|017|041|45250.01|2715.00|0.00|320.00|118.40",
                          "2021|987-65-0001|46|017|041|null|null|null|0.00|0.00",
                          "2020|987-65-0002|46|017|041|12000.50|-0.01|1500.13|185.50|102.30"}));
    // Two imports that succeed must not have shown the operator any message.
    QVERIFY(fixture.messages.shown.isEmpty());
}

// Each row is one value typed into one column of an otherwise good line. Whether it counts as
// refused is decided by the refusal text, not by the stored one.
void CsvImportTest::valuesAsTyped_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty when refused
    QTest::addColumn<QString>("refusal"); // a piece of the reason
    QTest::addColumn<QChar>("separator");

    const QString negative = QStringLiteral("You must enter 0 or a number > 0");
    const QString thousands = QStringLiteral("without thousands separators");
    // Semicolons, as where the comma is the decimal point, unless the row says otherwise.
    const auto row = [](const char *name, const QString &column, const QString &typed, const QString &stored,
                        const QString &refusal, QChar separator = QLatin1Char(';')) {
        QTest::newRow(name) << column << typed << stored << refusal << separator;
    };
    row("negative liability", "liability", "-5", "", negative);
    // Rounded to two places this would be zero, so the sign has to be judged on the number as
    // typed, before rounding.
    row("liability below zero by less than a cent", "liability", "-0.004", "", negative);
    // An empty field and a zero are different things: the first is stored as null, the next row's
    // as 0.00.
    row("empty liability", "liability", "", "null", "");
    row("zero liability", "liability", "0", "0.00", "");
    row("half a cent rounds up", "liability", "1250.005", "1250.01", "");
    // Half a cent moves away from zero on both sides: 1250.005 becomes 1250.01 and -2.345 becomes
    // -2.35, not -2.34. Unlike liability, the premium may be negative.
    row("negative premium rounds away from zero", "premium", "-2.345", "-2.35", "");
    // Nine digits before the point, one more than the column holds.
    row("yield wider than its column", "yield", "123456789", "", "at most 8 digits before the point");
    row("decimal comma", "acres_plt", "12,5", "12.50", "");
    row("decimal comma rounds", "liability", "1234,565", "1234.57", "");
    row("negative decimal comma", "premium", "-0,5", "-0.50", "");
    row("decimal point in a semicolon file", "liability", "1500.125", "1500.13", "");
    // A value with a thousands separator is refused whichever sign is used for it, as the rows
    // from here on show: the point, the comma, the space, the no-break space and the apostrophe.
    row("thousands point and decimal comma", "liability", "1.234,56", "", thousands);
    row("thousands comma and decimal point", "liability", "1,234.56", "", thousands);
    row("two commas", "liability", "1,234,567", "", thousands);
    row("two points", "liability", "1.234.567", "", thousands);
    row("thousands space", "liability", "1 234,56", "", thousands);
    row("thousands no-break space", "liability", QString::fromUtf8("1\u00a0234,56"), "", thousands);
    row("thousands apostrophe", "liability", "1'234.56", "", thousands);
    // valuesAsTyped puts this value in quotes, as it contains the separator. The importer thus
    // sees one field reading 12,5 and refuses its comma as a decimal sign, and not a line with a
    // field too many.
    row("comma in a comma-separated file", "acres_plt", "12,5", "", "only in a file separated by semicolons",
        QLatin1Char(','));
    row("point in a comma-separated file", "acres_plt", "12.5", "12.50", "", QLatin1Char(','));
    row("year with a fraction", "year", "2020.5", "", "takes a whole number");
    row("year with a decimal comma", "year", "2020,5", "", "takes a whole number");
    row("crop code left empty", "crop_code", "", "041", "");
    row("crop code given", "crop_code", "042", "042", "");
    // A code made only of digits is filled up with zeros to three places: 41 becomes 041, and 1
    // becomes 001. The limit of the column is another number, four characters, so 04100 is
    // refused, while 4a is not all digits and stays as it is.
    row("crop code a spreadsheet made a number", "crop_code", "41", "041", "");
    row("crop code of one digit", "crop_code", "1", "001", "");
    row("crop code too wide", "crop_code", "04100", "", "at most 4 characters");
    row("crop code not all digits", "crop_code", "4a", "4a", "");
    // Filling up only adds zeros. A code that is too long is not cut back to 46, though its extra
    // character is a zero.
    row("state code a spreadsheet made a number", "stat_code", "046", "", "at most 2 characters");
}

void CsvImportTest::valuesAsTyped()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    QFETCH(QChar, separator);
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    QStringList header{"year", "ssn_taxid", "stat_code", "county_code"};
    QStringList values{"2020", "111", "46", "017"};
    // A key column is already in the line, so its value is replaced; other columns are appended as
    // a fifth. Naming the column twice in the header would get the whole file refused.
    if (header.contains(column)) {
        values[header.indexOf(column)] = typed;
    } else {
        header << column;
        values << typed;
    }
    // Quotes only the values that need it. Quotes within a value are not doubled here, so a typed
    // value must not contain one.
    for (QString &value : values) {
        if (value.contains(separator))
            value = QLatin1Char('"') + value + QLatin1Char('"');
    }
    const ImportReport report =
        fixture.history((header.join(separator) + "\n" + values.join(separator) + "\n").toUtf8());
    if (refusal.isEmpty()) {
        QVERIFY2(report.succeeded(), problemsText(report));
        // Year and crop code are compared as they come back, the other accepted columns as
        // decimals of two places. The query has a single column, so 0 makes it a decimal and 99
        // leaves it alone.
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
    // The report repeats the value as it was typed, not rounded, padded or quoted.
    QCOMPARE(problem.value, typed);
    QVERIFY2(problem.reason.contains(refusal), qPrintable(problem.reason));
    // The one row left is the fixture's own of 2019.
    QCOMPARE(fixture.history().size(), 1);
}

void CsvImportTest::badLineInTheMiddleWritesNothing()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    // Taken before the import, so that the comparison below also notices a changed value and not
    // just another number of rows.
    const QStringList before = fixture.history();
    // Line 3 is blank; line 5 is bad.
    const ImportReport report = fixture.history(historyHeader.toUtf8()
                                                + "\n2020,111,46,017,10\n\n2021,111,46,017,20\n"
                                                  "2022,111,46,017,-5\n2023,111,46,017,30\n");
    QCOMPARE(report.badLines, 1);
    QVERIFY(!report.written);
    QCOMPARE(report.problems.size(), 1);
    // The blank line is skipped as a record but counted as a line: the header is 1, the records
    // stand on 2, 4, 5 and 6.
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
    // Three new rows and the fixture's one.
    QCOMPARE(fixture.history().size(), 4);
    // Committed: a second connection sees the rows.
    Connection other;
    // The second connection opens the same database. It can see only what has been committed,
    // which a query on the importing connection would not prove.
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
    // The number typed has 13 characters, one over the limit.
    QVERIFY2(report.problems.first().reason.contains("takes at most 12 characters"),
             qPrintable(report.problems.first().reason));

    // Lines that end in CR alone.
    const ImportReport carriageReturns = fixture.history(historyHeader.toUtf8()
                                                         + "\r2020,111,46,017,1\r2021,\"111\",46,017,2\r"
                                                           "2022,111,46,017,-3\r");
    QCOMPARE(carriageReturns.badLines, 1);
    QCOMPARE(carriageReturns.problems.first().line, 4);
}

// Three ways for the last line to be bad, each needing something else to notice it: the value
// alone, the key of a line read blocks earlier, and the producers in the database. Apart from its
// own fault each line is good; 1991 is a year not used for producer 111 elsewhere in the file.
void CsvImportTest::fileOfManyBlocksBadAtItsEnd_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("reason");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::newRow(qPrintable("bad value/" + backend))
            << backend << QByteArray("1991,111,46,017,-1,0,0,0,0") << "liability" << "You must enter 0 or a number > 0";
        QTest::newRow(qPrintable("key of the first line again/" + backend))
            << backend << QByteArray("1990,111,46,017,5,0,0,0,0") << "year, ssn_taxid, stat_code, county_code"
            << "line 2 has the same key";
        QTest::newRow(qPrintable("producer unknown/" + backend))
            << backend << QByteArray("1991,999,46,017,1,0,0,0,0") << "ssn_taxid, stat_code, county_code"
            << "no producer in producer_info has this ssn_taxid, state code and county code; import the producer "
               "first";
    }
}

// The rows of the first blocks are written before the last line is read: it
// still undoes them all, and the report counts the lines across the blocks.
void CsvImportTest::fileOfManyBlocksBadAtItsEnd()
{
    QFETCH(QString, backend);
    QFETCH(QByteArray, lastLine);
    QFETCH(QString, column);
    QFETCH(QString, reason);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    QByteArray content = "year,ssn_taxid,stat_code,county_code,liability,premium,indemnity,acres_plt,yield\r\n";
    // Starts at 1 for the header already in content. add() raises it by one each time, so each
    // text passed to it must be exactly one line of the file.
    long line = 1;
    long goodRows = 0;
    long spread = 0;
    const auto add = [&](const QByteArray &text) {
        content += text;
        ++line;
    };
    // Crop years of the allowed range, spread over producers of their own.
    const int yearsEach = 100;
    // Makes a good row with a key of its own: the hundred years 1900 to 1999 for producer 5000,
    // then the same years for 5001 and so on. Row 100, for example, is year 1900 of producer 5001.
    // The producer is inserted when its first year comes up, since the import will look for it.
    const auto addYear = [&]() {
        const long n = spread++;
        ++goodRows;
        const QByteArray ssn = QByteArray::number(5000 + n / yearsEach);
        if (n % yearsEach == 0)
            QVERIFY(fixture.db.exec(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code) "
                                                   "VALUES ('%1', '46', '017')")
                                        .arg(QString::fromLatin1(ssn))));
        add(QByteArray::number(1900 + n % yearsEach) + "," + ssn + ",46,017,40000.10,2000.50,1125.00,150.25,90.10\r\n");
    };
    // Each of the two blocks gets about this many bytes of real rows. Blank lines fill up the rest
    // of the first one, which keeps the number of producers and rows small.
    const qsizetype rowBytes = 64 * 1024;
    add("1990,111,46,017,1,0,0,0,0\r\n");
    ++goodRows;
    // Rows are added until the size is reached or just passed, so the block must be larger than
    // that by more than the split line for the filling below to come out right.
    while (content.size() < rowBytes)
        addYear();
    // Blank lines up to the line whose CR is the first block's last byte and
    // its LF the second's first.
    const QByteArray split = "1992,111,46,017,1,2,3,4,5";
    // Each blank line adds a single byte, so the loop stops exactly where the split line ends one
    // byte before the last of the block. Its CR then has index blockSize - 1 and its LF index
    // blockSize.
    while (content.size() + split.size() < CsvReader::blockSize - 1)
        add("\n");
    add(split + "\r\n");
    ++goodRows;
    // Makes sure that the layout is the intended one; otherwise the test could pass without ever
    // splitting a line end between two blocks.
    QCOMPARE(content.at(CsvReader::blockSize - 1), '\r');
    while (content.size() < CsvReader::blockSize + rowBytes)
        addYear();
    // The producers were inserted on the connection the import will use. Committed first, they
    // survive when the import undoes its own work, and the mended file further down needs them.
    QVERIFY(fixture.db.connection().commit());
    // The bad line is added only for this file; content itself stays good and is imported again
    // below.
    const QString path = fixture.file(content + lastLine);
    const QStringList before = fixture.history();

    const ImportReport report = fixture.import(ExchangeTable::Kind::History, path);
    QVERIFY2(report.badLines == 1, problemsText(report));
    QVERIFY(!report.written);
    QCOMPARE(report.problems.size(), 1);
    // The last line did not go through add(), so it is one past the count. The blank lines and the
    // split line are in that count: taking the CR and LF of two blocks for two line ends would
    // give a number too high.
    QCOMPARE(report.problems.first().line, line + 1);
    QCOMPARE(report.problems.first().column, column);
    QCOMPARE(report.problems.first().reason, reason);
    QCOMPARE(fixture.history(), before);
    // SQLite's own check of the producers is off only while an import runs.
    const bool sqlite = fixture.db.connection().engine() == Connection::Engine::SQLite;
    // Must hold after a refused import as after a good one. SQLite ignores a change of this
    // setting inside a transaction, so it can only be restored once the import's own has ended.
    if (sqlite)
        QCOMPARE(rows(fixture.db.connection(), "PRAGMA foreign_keys"), QStringList{"1"});

    const ImportReport mended = fixture.import(ExchangeTable::Kind::History, fixture.file(content, "mended.csv"));
    QVERIFY2(mended.succeeded(), problemsText(mended));
    // Counts the records only; the blank lines that filled the first block are not among them.
    QCOMPARE(mended.inserted, goodRows);
    QCOMPARE(rows(fixture.db.connection(), "SELECT COUNT(*) FROM farm_info"),
             QStringList{QString::number(goodRows + before.size())});
    if (sqlite)
        QCOMPARE(rows(fixture.db.connection(), "PRAGMA foreign_keys"), QStringList{"1"});
}

// Without replace a stored key is an error of its line; with it the stored row takes the file's
// values.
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
        // A problem with the key as a whole names all four columns and gives their values in the
        // same order, joined by commas.
        QCOMPARE(report.problems.first().value, "2019, 111, 46, 017");
        QVERIFY2(report.problems.first().reason.contains("--replace"), qPrintable(report.problems.first().reason));
        QCOMPARE(rows(fixture.db.connection(), "SELECT year, liability FROM farm_info", 1), QStringList{"2019|100.00"});
        return;
    }
    QVERIFY2(report.succeeded(), problemsText(report));
    // The two counts are kept apart: 2021 is new and 2019 was there. Together they are the records
    // of the file.
    QCOMPARE(report.inserted, 1);
    QCOMPARE(report.replaced, 1);
    QCOMPARE(rows(fixture.db.connection(), "SELECT year, crop_code, liability FROM farm_info ORDER BY year", 2),
             (QStringList{"2019|041|200.00", "2021|041|300.00"}));
}

// Stored rows met in the first, a middle and the last of many thousand
// lines are replaced, and every line after each of them is written too,
// however the rows are sent to the database in batches.
void CsvImportTest::replacesAcrossManyBatches()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const int producers = 120;
    const int yearsEach = 100;
    const int lines = producers * yearsEach;
    // Positions in the file, counted from 0. They fall on producer 5000 in 1900, producer 5050 in
    // 1900 and producer 5119 in 1999, the last line of all.
    const QList<int> stored{0, 5000, lines - 1};
    QByteArray content = historyHeader.toUtf8() + "\n";
    for (int n = 0; n < lines; ++n) {
        const QByteArray ssn = QByteArray::number(5000 + n / yearsEach);
        const QByteArray year = QByteArray::number(1900 + n % yearsEach);
        if (n % yearsEach == 0)
            QVERIFY(fixture.db.exec(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code) "
                                                   "VALUES ('%1', '46', '017')")
                                        .arg(QString::fromLatin1(ssn))));
        // Stored with a liability of 1, so that a row the import passed over can be told from one
        // it replaced.
        if (stored.contains(n))
            QVERIFY(fixture.db.exec(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, "
                                                   "crop_code, liability) VALUES (%1, '%2', '46', '017', '041', 1)")
                                        .arg(QString::fromLatin1(year), QString::fromLatin1(ssn))));
        content += year + "," + ssn + ",46,017,40000.10\n";
    }
    QVERIFY(fixture.db.connection().commit());

    const ImportReport report = fixture.history(content, true);
    QVERIFY2(report.succeeded(), problemsText(report));
    // 11997 inserted and 3 replaced. The casts are there because QCOMPARE wants the same type on
    // both sides.
    QCOMPARE(report.inserted, long(lines - stored.size()));
    QCOMPARE(report.replaced, long(stored.size()));
    // All 12000 rows must carry the liability of the file, the three stored ones included. A line
    // lost after a replaced one, or a stored row left at 1, makes this number smaller.
    QCOMPARE(rows(fixture.db.connection(), "SELECT COUNT(*) FROM farm_info WHERE liability = 40000.10"),
             QStringList{QString::number(lines)});
    // One more than the file's lines: the fixture's row for producer 111, which the file does not
    // mention.
    QCOMPARE(rows(fixture.db.connection(), "SELECT COUNT(*) FROM farm_info"), QStringList{QString::number(lines + 1)});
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
    // The later line is the one at fault, and its reason points back to the line that had the key
    // first.
    QCOMPARE(report.problems.at(1).reason, "line 2 has the same key");
    QCOMPARE(report.problems.at(2).line, 5);
    // A missing part of the key is reported for that column alone. The line is not also blamed for
    // having no known producer.
    QCOMPARE(report.problems.at(2).column, "ssn_taxid");
    QCOMPARE(fixture.history().size(), 1);
}

void CsvImportTest::dryRunWritesNothing()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const ImportReport report =
        fixture.history(historyHeader.toUtf8() + "\n2021,111,46,017,300\n2019,111,46,017,200\n", true, true);
    // A dry run counts as a success although written stays false. Its counts say what the real
    // import would do with these lines: one row inserted, one replaced.
    QVERIFY2(report.succeeded(), problemsText(report));
    QCOMPARE(report.inserted, 1);
    QCOMPARE(report.replaced, 1);
    QVERIFY(!report.written);
    QCOMPARE(rows(fixture.db.connection(), "SELECT year, liability FROM farm_info", 1), QStringList{"2019|100.00"});
    // The dry run left no transaction behind: another connection writes at once.
    Connection other;
    fixture.db.configure(other);
    // With no time to wait, SQLite refuses a locked database at once, so a lock that is left
    // behind fails the test directly and does not hide behind a delay.
    other.DbParm = QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
    QCOMPARE(other.connect(), 0);
    QVERIFY2(other.beginWrite(), lastErrorOf(other));
}

// These faults concern the file as a whole, so they are expected in fileError and not among the
// problems of single lines. The error column is only a piece of the message.
void CsvImportTest::filesThatAreRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown column") << QByteArray("year,ssn_taxid,stat_code,county_code,acres\n")
                                    << "in.csv line 1: \"acres\" is no column of farm_info";
    // Producers call the column state_code, the history calls it stat_code; the message gives the
    // right name, as the two are easily mixed up.
    QTest::newRow("state column of the producers")
        << QByteArray("year,ssn_taxid,state_code,county_code\n") << "the state column of farm_info is named stat_code";
    // Column names are matched without regard to case, so year and YEAR are the same column.
    QTest::newRow("column twice") << QByteArray("year,ssn_taxid,stat_code,county_code,YEAR\n")
                                  << "names the column year twice";
    QTest::newRow("key column missing") << QByteArray("year,ssn_taxid,stat_code,liability\n")
                                        << "lacks the key column county_code";
    QTest::newRow("empty file") << QByteArray() << "in.csv is empty";
    QTest::newRow("unclosed quote") << QByteArray("year,ssn_taxid,stat_code,county_code\n2020,\"111,46,017\n")
                                    << "the record from line 2 on is never closed";
    // The byte-order mark EF BB BF, read as three Windows-1252 characters and saved as UTF-8
    // again, becomes these six bytes. Without a check for them they would be part of the first
    // column's name.
    QTest::newRow("UTF-8 saved again as Windows-1252")
        << QByteArray("\xC3\xAF\xC2\xBB\xC2\xBFyear,ssn_taxid,stat_code,county_code\n")
        << "a spreadsheet read this UTF-8 file as Windows-1252 text";
    QTest::newRow("header no UTF-8") << QByteArray("year,ssn_taxid,stat_code,county_code,Jahr\xe4\n")
                                     << "in.csv line 1: the header \"year,ssn_taxid,stat_code,county_code,Jahr\\xE4\" is "
                                        "no utf-8 text";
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
    // The 150 lines with a negative liability and the two added last. The count goes on after the
    // list of problems is full.
    QCOMPARE(report.badLines, 152);
    QCOMPARE(report.problems.size(), 100);
    QCOMPARE(report.problems.first().line, 3);
    QCOMPARE(report.problems.last().line, 102);
    QCOMPARE(fixture.history().size(), 1);

    // In the long file these two lines lie beyond the hundred that are listed, so they are
    // imported again by themselves to see their reasons.
    const ImportReport tail = fixture.history(historyHeader.toUtf8() + "\n2001,M\xe4rz,46,017,1\n2002,111,46\n");
    QCOMPARE(tail.problems.size(), 2);
    QCOMPARE(tail.problems.at(0).column, "ssn_taxid");
    QCOMPARE(tail.problems.at(0).value, "M\\xE4rz");
    QVERIFY2(tail.problems.at(0).reason.contains("no UTF-8 text"), problemsText(tail));
    // A short line is reported as such, not read as if its missing fields were empty.
    QCOMPARE(tail.problems.at(1).reason, "the line has 3 fields; the header names 5 columns");
}

// Rows that are stored leave the last three columns unset; the test may fetch those only for a
// refusal.
void CsvImportTest::producerCodesAndLists_data()
{
    QTest::addColumn<QString>("fields"); // state_code;county_code;zip_code;state_abbrev;agency_cd
    QTest::addColumn<QString>("stored"); // empty when refused
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("as the worksheet writes them") << "46;017;57341;SD;MRC-0105" << "46|017|57341|SD|MRC-0105";
    // Zeros are put back at the front: state 6 becomes 06, county 1 becomes 001 and zip code 2134
    // becomes 02134. Zip codes are filled up only from three digits on, so 57 further down stays
    // 57.
    QTest::newRow("zeros lost in a spreadsheet") << "6;1;2134;CA;" << "06|001|02134|CA|null";
    QTest::newRow("zip code of three digits") << "46;17;501;SD;" << "46|017|00501|SD|null";
    QTest::newRow("zip code of two digits stays") << "46;17;57;SD;" << "46|017|57|SD|null";
    QTest::newRow("zip code with its four") << "46;17;05301-1234;SD;" << "46|017|05301-1234|SD|null";
    QTest::newRow("no mailing state, no agency") << "46;017;;;" << "46|017|null|null|null";
    // Both codes are in st_cnty, but not together: 017 belongs to state 46. They are checked as a
    // pair and reported as one.
    QTest::newRow("county of another state")
        << "06;017;;;" << "" << "state_code, county_code" << "06, 017" << "st_cnty has no county with state code 06";
    QTest::newRow("county no list holds")
        << "46;999;;;" << "" << "state_code, county_code" << "46, 999" << "must be a farming state and county";
    // A code with a space is not all digits, so it is neither trimmed nor filled up. The value
    // shown has two spaces, one from the separator between the codes and one from the field.
    QTest::newRow("county code with a space") << "46; 17;;;" << "" << "state_code, county_code" << "46,  17"
                                              << "st_cnty has no county";
    // The reason lists the allowed values in order, CA before SD, though the fixture inserts them
    // the other way round.
    QTest::newRow("mailing state no list holds")
        << "46;017;;XX;" << "" << "state_abbrev" << "XX" << "must be one of state_abbrev: CA, SD";
    QTest::newRow("mailing state in lower case")
        << "46;017;;sd;" << "" << "state_abbrev" << "sd" << "must be one of state_abbrev";
    QTest::newRow("agency no list holds")
        << "46;017;;SD;MRC-9999" << "" << "agency_cd" << "MRC-9999" << "must be one of agency_db: MRC-0105";
}

void CsvImportTest::producerCodesAndLists()
{
    QFETCH(QString, fields);
    QFETCH(QString, stored);
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const ImportReport report = fixture.producers(
        "ssn_taxid;state_code;county_code;zip_code;state_abbrev;agency_cd\n300;" + fields.toUtf8() + "\n");
    const QString sql = QStringLiteral("SELECT state_code, county_code, zip_code, state_abbrev, agency_cd FROM "
                                       "producer_info WHERE ssn_taxid = '300'");
    // Decides which kind of row this is. The fetches for a refusal stand below the return, as the
    // rows that are stored have no values for them.
    if (!stored.isEmpty()) {
        QVERIFY2(report.succeeded(), problemsText(report));
        QCOMPARE(rows(fixture.db.connection(), sql), QStringList{stored});
        return;
    }
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, refusal);
    QVERIFY2(report.badLines == 1 && report.problems.size() == 1, problemsText(report));
    QCOMPARE(report.problems.first().line, 2);
    QCOMPARE(report.problems.first().column, column);
    QCOMPARE(report.problems.first().value, value);
    QVERIFY2(report.problems.first().reason.contains(refusal), problemsText(report));
    QCOMPARE(rows(fixture.db.connection(), sql), QStringList());
}

void CsvImportTest::historyFindsItsProducerAfterPadding()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    // As a spreadsheet saves the exported history: 46/017 became 46/17, crop 041 became 41.
    const ImportReport report = fixture.history("year,ssn_taxid,stat_code,county_code,crop_code,liability\n"
                                                "2020,111,46,17,41,10\n2021,112,46,17,,20\n");
    // The producers are stored under county 017. Finding them for 17 means that the codes are
    // filled up before the producer is looked up, not just before the row is written.
    QVERIFY2(report.succeeded(), problemsText(report));
    QCOMPARE(report.inserted, 2);
    QCOMPARE(rows(fixture.db.connection(),
                  "SELECT year, ssn_taxid, stat_code, county_code, crop_code FROM farm_info WHERE year > 2019 "
                  "ORDER BY year"),
             (QStringList{"2020|111|46|017|041", "2021|112|46|017|041"}));
}

// Bad bytes are not replaced or dropped: the value is refused, and the report shows each such byte
// as \x and two hex digits.
void CsvImportTest::encodings_data()
{
    QTest::addColumn<QByteArray>("lastName"); // the bytes in the file
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("stored"); // empty when refused
    QTest::addColumn<QString>("shown");  // the value the report shows
    QTest::newRow("UTF-8") << QByteArray("Jos\xC3\xA9 \xF0\x9F\x8C\xBD") << "utf-8"
                           << QString::fromUtf8("José 🌽") << "";
    QTest::newRow("Latin-1 at the end") << QByteArray("Jos\xE9") << "utf-8" << "" << "Jos\\xE9";
    QTest::newRow("Latin-1 at the start") << QByteArray("\xC9mile") << "utf-8" << "" << "\\xC9mile";
    // The literal is cut in two because the a that follows is a hex digit and would be read as
    // part of the escape. Other rows are split for the same reason.
    QTest::newRow("Latin-1 inside") << QByteArray("Pe\xF1" "a Farms") << "utf-8" << "" << "Pe\\xF1a Farms";
    QTest::newRow("unfinished sequence at the end") << QByteArray("Jos\xC3") << "utf-8" << "" << "Jos\\xC3";
    // C0 AF would be a slash written in two bytes, a form UTF-8 forbids.
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF" "b") << "utf-8" << "" << "a\\xC0\\xAFb";
    QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << "utf-8" << "" << "a\\xED\\xA0\\x80";
    // These bytes would give U+110000, the first number past the end of Unicode.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "utf-8" << ""
                                     << "\\xF4\\x90\\x80\\x80";
    // Once a value is shown with escapes, its own backslashes are doubled, so that an escaped byte
    // cannot be mistaken for characters that really stood in the file.
    QTest::newRow("backslash beside a bad byte") << QByteArray("C:\\\xE9") << "utf-8" << "" << "C:\\\\\\xE9";
    QTest::newRow("good text beside a bad byte") << QByteArray("\xC3\xA9\xE9") << "utf-8" << ""
                                                  << QString::fromUtf8("é\\xE9");
    QTest::newRow("Windows-1252") << QByteArray("Jos\xE9 \x80\x93") << "windows-1252"
                                  << QString::fromUtf8("José €“") << "";
    // Windows-1252 assigns no character to the bytes 81 and 8D, so this encoding can be refused
    // too.
    QTest::newRow("Windows-1252 undefined byte") << QByteArray("a\x81" "b\x8D") << "windows-1252" << ""
                                                 << "a\\x81b\\x8D";
    QTest::newRow("Latin-1") << QByteArray("Jos\xE9 \xFF") << "latin1" << QString::fromUtf8("José ÿ") << "";
    // Latin-1 has a character for each byte, so a wrong choice of it goes unnoticed: the two bytes
    // of é are stored as two characters.
    QTest::newRow("UTF-8 read as Latin-1") << QByteArray("Jos\xC3\xA9") << "latin1" << QString::fromUtf8("JosÃ©")
                                           << "";
}

void CsvImportTest::encodings()
{
    QFETCH(QByteArray, lastName);
    QFETCH(QString, encoding);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const ImportReport report =
        fixture.producers("ssn_taxid,state_code,county_code,last_name,city\n301,46,017," + lastName + ",Gann Valley\n",
                          *textEncodingNamed(encoding));
    const QString sql = QStringLiteral("SELECT last_name, city FROM producer_info WHERE ssn_taxid = '301'");
    if (!stored.isEmpty()) {
        QVERIFY2(report.succeeded(), problemsText(report));
        // The city stands right after the name under test, and its arriving unharmed shows that
        // decoding stopped at the comma.
        QCOMPARE(rows(fixture.db.connection(), sql), QStringList{stored + "|Gann Valley"});
        return;
    }
    // Exactly one problem, even where the name ends in an unfinished sequence: the bytes of the
    // next field are not drawn into it.
    QVERIFY2(report.badLines == 1 && report.problems.size() == 1, problemsText(report));
    QCOMPARE(report.problems.first().column, "last_name");
    QCOMPARE(report.problems.first().value, shown);
    // Both latin1 rows are stored, so only the other two encodings can get here.
    QVERIFY2(report.problems.first().reason.contains(encoding == "utf-8" ? "no UTF-8 text" : "no windows-1252 text"),
             problemsText(report));
    QCOMPARE(rows(fixture.db.connection(), sql), QStringList());
}

void CsvImportTest::byteOrderMarkMeansUtf8()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const ImportReport report =
        fixture.producers("\xEF\xBB\xBFssn_taxid,state_code,county_code\n301,46,017\n", TextEncoding::Windows1252);
    // The mark contradicts the encoding asked for, and the file is refused whole. Neither of the
    // two is quietly given preference.
    QCOMPARE(report.fileError, "in.csv begins with the byte-order mark of UTF-8: it is UTF-8 text, not windows-1252");
    QVERIFY(!report.written);
}

// The limits are tried at their edge, 15 characters for the zip code and 40 for the last name,
// each with one more that must be refused.
void CsvImportTest::limitsCountCharacters_data()
{
    TestDatabase::addBackendColumn();
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("characters");
    QTest::addColumn<bool>("taken");
    const QString corn = QString::fromUtf8("🌽");
    for (const QString &backend : TestDatabase::backends()) {
        // Two UTF-16 units a character: the unit count is twice the limit.
        QTest::newRow(qPrintable("zip code of 15 emoji/" + backend)) << backend << "zip_code" << 15 << true;
        QTest::newRow(qPrintable("zip code of 16 emoji/" + backend)) << backend << "zip_code" << 16 << false;
        QTest::newRow(qPrintable("last name of 40 emoji/" + backend)) << backend << "last_name" << 40 << true;
        QTest::newRow(qPrintable("last name of 41 emoji/" + backend)) << backend << "last_name" << 41 << false;
    }
}

void CsvImportTest::limitsCountCharacters()
{
    QFETCH(QString, backend);
    QFETCH(QString, column);
    QFETCH(int, characters);
    QFETCH(bool, taken);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const QString value = QString::fromUtf8("🌽").repeated(characters);
    const ImportReport report = fixture.producers(
        QStringLiteral("ssn_taxid,state_code,county_code,%1\n302,46,017,%2\n").arg(column, value).toUtf8());
    // The database's own count of characters has to agree with the importer's; the name of the
    // function depends on the backend.
    const QString length = backend == "sqlite" ? "length" : "char_length";
    const QString sql =
        QStringLiteral("SELECT %1, %2(%1) FROM producer_info WHERE ssn_taxid = '302'").arg(column, length);
    if (taken) {
        QVERIFY2(report.succeeded(), problemsText(report));
        // Stored whole, as the database counts it.
        QCOMPARE(rows(fixture.db.connection(), sql), QStringList{value + "|" + QString::number(characters)});
        return;
    }
    QVERIFY2(report.badLines == 1, problemsText(report));
    // The reason tells how many characters there were, 16 or 41, not the 32 or 82 units a QString
    // holds. The point after the number keeps it from matching the start of a longer one.
    QVERIFY2(report.problems.first().reason.contains(QStringLiteral("has %1.").arg(characters)), problemsText(report));
    QCOMPARE(rows(fixture.db.connection(), sql), QStringList());
}

void CsvImportTest::hugeValuesAreReportedShort()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    // A mebibyte, 1048576 characters. Used for the zip code and, after a bad byte, for the city.
    const QByteArray huge(1 << 20, 'x');
    QByteArray content = "ssn_taxid,state_code,county_code,zip_code,city\n";
    for (int line = 0; line < 3; ++line)
        content += "303" + QByteArray::number(line) + ",46,017," + huge + ",\xE9" + huge + "\n";
    const ImportReport report = fixture.producers(content);
    QCOMPARE(report.badLines, 3);
    // Two for each line: the zip code is too long and the city is no UTF-8 text.
    QCOMPARE(report.problems.size(), 6);
    for (const ImportProblem &problem : report.problems) {
        QVERIFY2(problem.value.size() < 100, qPrintable(problem.value.left(200)));
        QVERIFY2(problem.reason.size() < 300, qPrintable(problem.reason.left(400)));
    }
    // Only the first 60 characters are shown, then the full length.
    QCOMPARE(report.problems.at(0).value, QString(60, 'x') + QString::fromUtf8("… (1048576 characters)"));
    QVERIFY2(report.problems.at(0).reason.contains("has 1048576."), qPrintable(report.problems.at(0).reason));
    // The escaped byte counts four characters.
    QCOMPARE(report.problems.at(1).value, "\\xE9" + QString(56, 'x') + QString::fromUtf8("… (1048580 characters)"));
    // What the operator is shown has to stay short as well, not only the report.
    for (const Messages::Message &message : fixture.messages.shown)
        QVERIFY2(message.text.size() < 300, qPrintable(message.text.left(400)));
}

QTEST_GUILESS_MAIN(CsvImportTest)
#include "tst_CsvImport.moc"
