// The rate report in process: one table feeds the JSON lines and the CSV, the
// CSV is quoted as every CSV file of the program, and each way a run stops
// short comes back as its failure.
#include "RatingFixture.h"
#include "TestDatabase.h"
#include "core/Clock.h"
#include "data/Globals.h"
#include "exchange/CsvReader.h"
#include "services/DemoData.h"
#include "services/RateReport.h"
#include "services/RateTable.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The rate lines of a run into memory.
QByteArray linesOf(Connection &sqlca, RateReport::Format format, const std::optional<ProducerBatch::Key> &only,
                   RateReport::Outcome *outcome)
{
    QBuffer out;
    // The writer gets a device that is already open. Whatever it wrote is returned even when the
    // run fails, so a caller can check that a refused run wrote nothing.
    out.open(QIODevice::WriteOnly);
    *outcome = RateReport::writeLines(sqlca, only, format, false, out);
    return out.data();
}

// Each value of a JSON line as it stands in the line: a string without its
// quotes and escapes (no demo value has any), a number's own digits, null as
// a null string, the notices joined by ';' as the CSV joins them.
QStringList rawJsonValues(const QByteArray &line)
{
    // Group 1 is the name, 2 the whole value, 3 the inside of a string, 4 a number and 5 the
    // inside of an array. The number is kept as text, so 0.0738 is compared digit by digit and not
    // as a double.
    static const QRegularExpression value(
        QStringLiteral("\"(\\w+)\":(null|\"([^\"\\\\]*)\"|(-?[0-9][0-9.eE+-]*)|\\[([^\\]]*)\\])"));
    QStringList values;
    for (const QRegularExpressionMatch &match : value.globalMatch(QString::fromUtf8(line))) {
        // Null is tested first, on the whole value, so the string "null" in quotes is not taken
        // for it. capturedStart is -1 for a group that took no part, which tells an empty string
        // from no string. An array ["a","b"] ends up as a;b.
        if (match.captured(2) == QLatin1String("null"))
            values << QString();
        else if (match.capturedStart(3) >= 0)
            values << match.captured(3);
        else if (match.capturedStart(4) >= 0)
            values << match.captured(4);
        else
            values << match.captured(5).remove(QLatin1Char('"')).replace(QLatin1Char(','), QLatin1Char(';'));
    }
    return values;
}

// Parses the bytes with the program's own CsvReader, which reads from a file name, hence the
// temporary file. If that file cannot be written the list is empty, and the callers' checks on its
// size fail.
QList<QStringList> csvRecords(const QByteArray &bytes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("rates.csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // Closing flushes the bytes to disk before the reader opens the file by name.
    file.close();
    QList<QStringList> records;
    CsvReader reader;
    reader.read(file.fileName(), [&](const CsvReader::Record &record) {
        records << record.fields;
        return true;
    });
    return records;
}

} // namespace

class RateReportTest : public QObject
{
    Q_OBJECT

private slots:
    // No day is pinned here, because each test sets its own before it calculates.
    void init() { Clock::setToday(QDate()); }
    void cleanup() { Clock::setToday(QDate()); }
    void csvAndJsonLinesShowOneTable_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void csvAndJsonLinesShowOneTable();
    void csvQuotesAsEveryCsvFile_data();
    void csvQuotesAsEveryCsvFile();
    void runsThatStopShort();
};

// Writes the same calculated data once in each format and compares them field by field. Nothing
// changes between the two runs, so a difference can only come from the format.
void RateReportTest::csvAndJsonLinesShowOneTable()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    // A producer without crop years, whose line has no figures at all.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM farm_info WHERE ssn_taxid = '987-65-4301'")));
    Clock::setToday(QDate(2025, 1, 6));
    QVERIFY(f_yr_calcs(db.connection()));

    RateReport::Outcome jsonOutcome;
    const QByteArray json = linesOf(db.connection(), RateReport::Format::JsonLines, std::nullopt, &jsonOutcome);
    RateReport::Outcome csvOutcome;
    const QByteArray csv = linesOf(db.connection(), RateReport::Format::Csv, std::nullopt, &csvOutcome);
    QVERIFY2(!jsonOutcome.failure.failed(), qPrintable(jsonOutcome.failure.message));
    QVERIFY2(!csvOutcome.failure.failed(), qPrintable(csvOutcome.failure.message));
    QCOMPARE(jsonOutcome.producers, 20);
    QCOMPARE(csvOutcome.producers, 20);

    const QList<QByteArray> lines = json.split('\n');
    // Twenty lines, each ended by a line feed, split into 21 pieces, the last one empty.
    QCOMPARE(lines.size(), 21); // and nothing after the last line end
    QCOMPARE(lines.last(), QByteArray());
    const QList<QStringList> records = csvRecords(csv);
    // The header and 20 producers.
    QCOMPARE(records.size(), 21);
    QStringList names;
    for (const RateTable::Column &column : RateTable::columns())
        names << QString::fromLatin1(column.name);
    // The header has the names of RateTable's columns in their order, which lets the loop below
    // use one index for name, CSV field and JSON value.
    QCOMPARE(records.at(0), names);
    QSet<QString> statuses;
    for (int producer = 0; producer < 20; ++producer) {
        // Line n of the JSON belongs to record n + 1 of the CSV, as the header is record 0. Both
        // formats must therefore list the producers in the same order.
        const QStringList fromJson = rawJsonValues(lines.at(producer));
        const QStringList &fromCsv = records.at(producer + 1);
        // The sizes come first: they guard the at() calls below and show that the pattern missed
        // no JSON value.
        QCOMPARE(fromJson.size(), names.size());
        QCOMPARE(fromCsv.size(), names.size());
        for (int column = 0; column < names.size(); ++column) {
            // CSV has no null: an empty field.
            QVERIFY2(fromCsv.at(column) == (fromJson.at(column).isNull() ? QString() : fromJson.at(column)),
                     qPrintable(QStringLiteral("producer %1, %2: CSV \"%3\", JSON \"%4\"")
                                    .arg(producer)
                                    .arg(names.at(column), fromCsv.at(column), fromJson.at(column))));
        }
        // Field 3 is the status, after ssn, state and county.
        statuses << fromCsv.at(3);
    }
    // The demo producers show every status.
    QCOMPARE(statuses, (QSet<QString>{"rated", "missing_rates", "few_planted", "few_nonloss", "no_rows"}));
}

// A field is quoted for a comma, a quote, a line break, or a space at either end; a space inside
// is no reason. A quote within the field is doubled, so 1"11 becomes "1""11". Line breaks stay as
// they are inside the quotes.
void RateReportTest::csvQuotesAsEveryCsvFile_data()
{
    QTest::addColumn<QString>("ssn");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << "111" << QByteArray("111");
    QTest::newRow("space inside") << "1 11" << QByteArray("1 11");
    QTest::newRow("leading space") << " 111" << QByteArray("\" 111\"");
    QTest::newRow("trailing space") << "111 " << QByteArray("\"111 \"");
    QTest::newRow("comma") << "1,11" << QByteArray("\"1,11\"");
    QTest::newRow("quote") << "1\"11" << QByteArray("\"1\"\"11\"");
    QTest::newRow("line feed") << "1\n11" << QByteArray("\"1\n11\"");
    QTest::newRow("carriage return and line feed") << "1\r\n11" << QByteArray("\"1\r\n11\"");
}

// Puts the awkward text into the producer's key, the first column, so it opens the record and its
// raw bytes can be checked at a known place.
void RateReportTest::csvQuotesAsEveryCsvFile()
{
    QFETCH(QString, ssn);
    QFETCH(QByteArray, field);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QVERIFY(RatingFixture::addProducer(db, ssn, QStringLiteral("017"), RatingFixture::ratedYears()));
    QVERIFY(db.connection().commit());
    Clock::setToday(QDate(1999, 3, 4));
    QVERIFY(f_yr_calcs(db.connection()));

    RateReport::Outcome outcome;
    const QByteArray csv = linesOf(db.connection(), RateReport::Format::Csv, std::nullopt, &outcome);
    QVERIFY2(!outcome.failure.failed(), qPrintable(outcome.failure.message));
    // The first CR LF ends the header, even when the key holds one itself, because the key comes
    // only after it. The header may not contain a bare line feed.
    const qsizetype headerEnd = csv.indexOf("\r\n");
    QVERIFY2(headerEnd > 0 && !csv.left(headerEnd).contains('\n'), csv.constData());
    // Skips the two bytes of the line end. The rest is taken whole and not split into lines, since
    // a quoted field may hold line breaks.
    const QByteArray record = csv.mid(headerEnd + 2);
    QVERIFY2(record.startsWith(field + ",46,017,rated,10,1211,"), record.constData());
    // One record, ended as every record of the program's CSV files.
    QVERIFY2(record.endsWith(",0.0738,1999-04-05,\r\n"), record.constData());
    // Reading back must undo the quoting: a key with a line feed still gives two records, not
    // three, and comes out unchanged.
    QCOMPARE(csvRecords(csv).size(), 2);
    QCOMPARE(csvRecords(csv).at(1).at(0), ssn);
}

void RateReportTest::runsThatStopShort()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QVERIFY(RatingFixture::addProducer(db, QStringLiteral("111"), QStringLiteral("017"), RatingFixture::ratedYears()));
    QVERIFY(db.connection().commit());
    Clock::setToday(QDate(1999, 3, 4));
    QVERIFY(f_yr_calcs(db.connection()));

    // A producer that is not there is refused, and nothing is written.
    RateReport::Outcome outcome;
    // State and county are those of the producer added above, so only the ssn fails to match.
    const ProducerBatch::Key missing{QStringLiteral("999"), QStringLiteral("46"), QStringLiteral("017")};
    for (const RateReport::Format format : {RateReport::Format::JsonLines, RateReport::Format::Csv}) {
        // The call fills outcome while the comparison is evaluated, and the next lines read it.
        // For CSV, no bytes at all means that not even the header goes out before the producer is
        // found.
        QCOMPARE(linesOf(db.connection(), format, missing, &outcome), QByteArray());
        QCOMPARE(outcome.failure.kind, Failure::Kind::Refused);
        QVERIFY2(outcome.failure.message.contains("999"), qPrintable(outcome.failure.message));
    }
    // The unnamed folder lives until the end of this statement, so it is there during the call and
    // the refusal is not due to a missing folder.
    outcome = RateReport::writeSheet(db.connection(), missing, QTemporaryDir().filePath(QStringLiteral("x.xlsx")));
    QCOMPARE(outcome.failure.kind, Failure::Kind::Refused);

    // An output that cannot take the lines, with the system's reason.
    for (const RateReport::Format format : {RateReport::Format::JsonLines, RateReport::Format::Csv}) {
        // On Linux this device opens normally but fails every write as a full disk would. QFile
        // buffers, so a short output may fail only when flushed; the failure must still be in the
        // outcome when writeLines returns.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly));
        outcome = RateReport::writeLines(db.connection(), std::nullopt, format, false, full);
        QCOMPARE(outcome.failure.kind, Failure::Kind::NotWritten);
        QCOMPARE(outcome.failure.message, QStringLiteral("cannot write the output: No space left on device"));
    }

    // The sheet is never written over the database's own files.
    outcome = RateReport::writeSheet(db.connection(), std::nullopt, db.database() + QStringLiteral("-wal"));
    QCOMPARE(outcome.failure.kind, Failure::Kind::Refused);
    QVERIFY2(outcome.failure.message.contains("is a file of the database"), qPrintable(outcome.failure.message));
    // A missing folder is a failed write, not a refusal: the path itself is acceptable.
    outcome = RateReport::writeSheet(db.connection(), std::nullopt, QStringLiteral("/nonexistent/rates.xlsx"));
    QCOMPARE(outcome.failure.kind, Failure::Kind::NotWritten);
}

// The report needs no window or fonts, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(RateReportTest)
#include "tst_RateReport.moc"
