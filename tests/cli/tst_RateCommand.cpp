// Runs the built tuvary-cli rate against small fixture databases.
#include "CliRun.h"
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"
#include "data/Globals.h"
#include "rating/RatingChain.h"
#include "rating/RatingDisplay.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Runs tuvary-cli rate; the rest as runCli.
CliRun runRate(const QStringList &arguments, const QString &home, qint64 limitFileBytes = 0,
               const QString &outputFile = QString())
{
    // The subcommand goes in front of the caller's arguments, so the tests pass only what follows
    // the word rate. The last two parameters matter to outputThatCannotBeWritten alone; the other
    // tests leave them at their defaults.
    return runCli(QStringList{QStringLiteral("rate")} + arguments, home, limitFileBytes, outputFile);
}

// An identification number that JSON must escape and CSV must quote.
const QString awkwardSsn = QStringLiteral("A\"B,\\C");

// County 017 with four producers, added out of key order: 333 (history after
// the oldest rate year), the awkward number and 111 (rated), 222 (no rows).
struct Fixture
{
    explicit Fixture(const QString &backend) : db(backend)
    {
        using namespace RatingFixture;
        // The chain stops at the first step that fails, so ready is true only when the county, all
        // four producers and the commit went through. The commit has to come last: tuvary-cli is a
        // process of its own with its own connection and would not see uncommitted rows.
        ready = db.isReady() && addCounty(db, QStringLiteral("017"))
                && addProducer(db, QStringLiteral("333"), QStringLiteral("017"), evenYears(150, 1998))
                && addProducer(db, awkwardSsn, QStringLiteral("017"), ratedYears())
                && addProducer(db, QStringLiteral("111"), QStringLiteral("017"), ratedYears())
                && addProducer(db, QStringLiteral("222"), QStringLiteral("017"), {}) && db.connection().commit();
    }

    // The leading :: is needed because this member has the same name as the free function and
    // would hide it; without it the call with three arguments would not compile.
    QStringList connectionOptions() const { return ::connectionOptions(db.dbms(), db.database(), db.dbParm()); }

    TestDatabase db;
    // A fresh home folder for each fixture, removed with it. It is what the runs get as their
    // home, and the place for files a test wants written.
    QTemporaryDir home;
    // Tests check this before they start a run, so that a fixture that could not be built is not
    // mistaken for a failure of the program.
    bool ready = false;
};

// The whole line expected for producer 111 on 1999-02-01. It is compared as text, so key order and
// trailing zeros count: 0.0600 is not 0.06. Some figures can be followed by hand: 1211 / 10 =
// 121.1 gives aph_curr 121, 930 / 8 = 116.25 gives aph_prev 116, and 121 × 0.65 = 78.65 is cut to
// guarantee 78. Thirty days from that day end on 3 March, yet the expiry is the later sales
// closing date, 15 March.
const QString ratedLine = QStringLiteral(
    "{\"ssn_taxid\":\"111\",\"state_code\":\"46\",\"county_code\":\"017\",\"status\":\"rated\","
    "\"curr_plt_cnt\":10,\"totyld_curr\":1211,\"prev_plt_cnt\":8,\"totyld_prev\":930,\"liab_cnt_curr\":10,"
    "\"totlcr_curr\":0.35,\"aph_curr\":121,\"aph_prev\":116,\"guarantee_curr\":78,\"corn_silage_tonscurr\":18.15,"
    "\"slcr_curr\":0.035,\"curr_silage_r05\":0.060,\"prev_silage_r05\":0.050,\"silage_92_rate\":0.050,"
    "\"t_yield\":100,\"aph_grain_92_ratecurr\":0.040,\"aph_grain_92_rateprev\":0.040,\"curr_nisilage_rate\":0.0600,"
    "\"bushel_loss_formulacurr\":0.03217948717948717948717948717948718,\"comparison_formulacurr\":0.0480,"
    "\"nonloss_yrs\":8,\"yield\":100,\"cupcap_curr\":0.0480,\"max_increase\":0.0738,"
    "\"expire\":\"1999-03-15\",\"notices\":[]}");

// The same thirty names in the same order as the keys of ratedLine; a column added to one has to
// be added to the other. The count also fixes the number of commas expected for a producer without
// rows in allProducersAsCsv.
const QString csvHeader = QStringLiteral(
    "ssn_taxid,state_code,county_code,status,curr_plt_cnt,totyld_curr,prev_plt_cnt,totyld_prev,liab_cnt_curr,"
    "totlcr_curr,aph_curr,aph_prev,guarantee_curr,corn_silage_tonscurr,slcr_curr,curr_silage_r05,prev_silage_r05,"
    "silage_92_rate,t_yield,aph_grain_92_ratecurr,aph_grain_92_rateprev,curr_nisilage_rate,bushel_loss_formulacurr,"
    "comparison_formulacurr,nonloss_yrs,yield,cupcap_curr,max_increase,expire,notices");

} // namespace

// Each test builds its own database, runs the program once or twice and checks exit code, standard
// output and error lines. The codes expected are 0 for a finished run, 1 for a database failure, 2
// for wrong use and 3 for output that cannot be written. Qt Test pairs a slot with the slot of the
// same name ending in _data and calls it once for each row added there, so the names must be kept
// in step.
class RateCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // The backend column added here is what the test reads with QFETCH(QString, backend); the test
    // then runs once for each backend row.
    void oneProducerAsJson_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void oneProducerAsJson();
    void allProducersAsCsv_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void allProducersAsCsv();
    void csvQuotesWhatWouldSplitAField_data();
    void csvQuotesWhatWouldSplitAField();
    void jsonLinesParse();
    void wrongUse_data();
    void wrongUse();
    void databaseThatCannotBeRated_data();
    void databaseThatCannotBeRated();
    void readOnlyDatabaseIsRated();
    void serverLostDuringTheRun();
    void historyStoredOutOfYearOrder_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void historyStoredOutOfYearOrder();
    void failedLookupsAreNoMissingRates_data();
    void failedLookupsAreNoMissingRates();
    void outputThatCannotBeWritten();
    void hostileStoredValuesReadAlike_data();
    void hostileStoredValuesReadAlike();
    void explainAsText_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void explainAsText();
    void explainAsJson_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void explainAsJson();
    void explainWithoutHistory();
};

void RateCommandTest::oneProducerAsJson()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const CliRun run = runRate(QStringList{"--ssn", "111", "--state", "46", "--county", "017", "--today", "1999-02-01"}
                                   + fixture.connectionOptions(),
                               fixture.home.path());
    // The error lines are compared before the exit code, since QCOMPARE leaves the test at the
    // first mismatch: a failed run then shows its own message and not just a number.
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines, QStringList{ratedLine});
}

void RateCommandTest::allProducersAsCsv()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    // Thirty days from Thursday 4 March 1999 is a Saturday: the offer runs to Monday 5 April.
    const CliRun run = runRate(QStringList{"--all", "--format", "csv", "--today", "1999-03-04"}
                                   + fixture.connectionOptions(),
                               fixture.home.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    // Records end in CRLF, as every CSV file of the program.
    QVERIFY2(run.out.endsWith("\r\n"), qPrintable(run.out));
    // Splitting at CRLF leaves an empty piece after the last record, which SkipEmptyParts drops.
    // What remains is the header and one record for each of the four producers.
    const QStringList records = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(records.size(), 5);
    QCOMPARE(records.at(0), csvHeader);
    // The records come in the order of the identification number, 111, 222, 333 and then the one
    // starting with a letter, although the fixture added them in another order.
    QVERIFY2(records.at(1).startsWith("111,46,017,rated,10,1211,8,930,"), qPrintable(records.at(1)));
    // The record ends in a comma because the last column, notices, is empty for this producer.
    QVERIFY2(records.at(1).endsWith(",0.0738,1999-04-05,"), qPrintable(records.at(1)));
    // Four columns are filled and the other 26 of the thirty are empty. Each empty one adds just
    // its comma, hence 26 commas after no_rows.
    QCOMPARE(records.at(2), "222,46,017,no_rows" + QString(26, QLatin1Char(',')));
    // Ten planted years of 150 make 1500. All of them are newer than the oldest rate year 1997, so
    // the count and total of the previous figures are 0, and the notice in the last column says
    // why.
    QVERIFY2(records.at(3).startsWith("333,46,017,missing_rates,10,1500,0,0,"), qPrintable(records.at(3)));
    QVERIFY2(records.at(3).endsWith(",1999-04-05,no_planted_year_up_to_oldest_rate_year"),
             qPrintable(records.at(3)));
    // In the record the field is quoted as a whole and its inner quote doubled, while the comma
    // and the backslash stay as they are. The backslashes in this literal belong to C++, apart
    // from the one the number really holds.
    QVERIFY2(records.at(4).startsWith("\"A\"\"B,\\C\",46,017,rated,10,1211,"), qPrintable(records.at(4)));
}

// The first column is the identification number as stored, the second the exact text its CSV field
// must have. The last row is the counterexample: a space between other characters needs no quotes.
void RateCommandTest::csvQuotesWhatWouldSplitAField_data()
{
    QTest::addColumn<QString>("ssn");
    QTest::addColumn<QString>("written");
    QTest::newRow("comma") << "1,1" << "\"1,1\"";
    QTest::newRow("quote") << "1\"1" << "\"1\"\"1\"";
    QTest::newRow("line feed") << "1\n1" << "\"1\n1\"";
    QTest::newRow("carriage return") << "1\r1" << "\"1\r1\"";
    // A spreadsheet drops the spaces around a field that is not quoted.
    QTest::newRow("leading space") << " 11" << "\" 11\"";
    QTest::newRow("trailing space") << "11 " << "\"11 \"";
    QTest::newRow("space inside") << "1 1" << "1 1";
}

void RateCommandTest::csvQuotesWhatWouldSplitAField()
{
    QFETCH(QString, ssn);
    QFETCH(QString, written);
    // Quoting is done by the program and not by the database, so one backend is enough here. The
    // database holds a single producer, which leaves exactly one record after the header.
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QVERIFY(RatingFixture::addProducer(db, ssn, QStringLiteral("017"), RatingFixture::ratedYears()));
    QVERIFY(db.connection().commit());

    QTemporaryDir home;
    const CliRun run = runRate(QStringList{"--all", "--format", "csv", "--today", "1999-03-04"}
                                   + connectionOptions(db.dbms(), db.database(), db.dbParm()),
                               home.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(csvHeader), qPrintable(run.out));
    // The record is cut out by the length of the header and not by splitting into lines, because
    // the line feed and carriage return rows put a line break inside the field. trimmed() takes
    // off only the line ends around the record: a field with spaces at its edge is expected to
    // begin and end with a quote, which protects them.
    const QString record = run.out.mid(csvHeader.size()).trimmed();
    QVERIFY2(record.startsWith(written + ",46,017,rated,10,1211,"), qPrintable(record));
}

void RateCommandTest::jsonLinesParse()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    // No --format is given, so this also shows that JSON lines are what the program writes by
    // default.
    const CliRun run = runRate(QStringList{"--all", "--today", "1999-02-01"} + fixture.connectionOptions(),
                               fixture.home.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines.size(), 4);
    QStringList keys;
    for (const QString &line : run.outLines) {
        QJsonParseError error;
        // Each line is parsed by itself, since the output is a sequence of objects and not one
        // JSON document. The parser's message goes into the failure text together with the line.
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        QVERIFY2(document.isObject(), qPrintable(error.errorString() + QStringLiteral(": ") + line));
        keys << document.object().value("ssn_taxid").toString();
    }
    // Getting awkwardSsn back unchanged shows that its quote and backslash were escaped properly.
    // The list also fixes the order of the producers, on which the indexes 1 and 2 below rely.
    QCOMPARE(keys, (QStringList{"111", "222", "333", awkwardSsn}));

    // Producer 222 has no history: its figures must be null and not 0, which would look like a
    // calculated value. isNull() is false for a key that is absent, so these checks also demand
    // that the keys are there.
    const QJsonObject noRows = QJsonDocument::fromJson(run.outLines.at(1).toUtf8()).object();
    QCOMPARE(noRows.value("status").toString(), "no_rows");
    QVERIFY(noRows.value("aph_curr").isNull());
    QVERIFY(noRows.value("max_increase").isNull());
    QVERIFY(noRows.value("expire").isNull());
    QCOMPARE(noRows.value("notices").toArray(), QJsonArray());

    // Producer 333 has only years newer than the oldest rate year, so there is no previous yield:
    // aph_prev is null and the notice gives the reason.
    const QJsonObject notice = QJsonDocument::fromJson(run.outLines.at(2).toUtf8()).object();
    QVERIFY(notice.value("aph_prev").isNull());
    QCOMPARE(notice.value("notices").toArray(), QJsonArray{"no_planted_year_up_to_oldest_rate_year"});
}

// The second column is a piece of text the error line must contain, so that the user learns which
// argument was refused or is lacking.
void RateCommandTest::wrongUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");

    QTest::newRow("unknown option") << QStringList{"--all", "--bogus"} << "bogus";
    QTest::newRow("--all and a producer") << QStringList{"--all", "--ssn", "111"} << "--all";
    // Here the message has to name the option that was left out, not one of those given.
    QTest::newRow("producer half named") << QStringList{"--ssn", "111", "--state", "46"} << "--county";
    QTest::newRow("nobody named") << QStringList() << "--all";
    // February 1999 had 28 days; the date has the right form but does not exist, and must be
    // refused rather than moved into March.
    QTest::newRow("not a date") << QStringList{"--all", "--today", "1999-02-30"} << "1999-02-30";
    // Unlike the row before, this is a real calendar day, but one the program has no crop year
    // for.
    QTest::newRow("no crop year") << QStringList{"--all", "--today", "1899-12-31"} << "1899-12-31";
    QTest::newRow("unknown format") << QStringList{"--all", "--format", "xml"} << "xml";
    QTest::newRow("stray argument") << QStringList{"--all", "extra"} << "extra";
    // The arguments are well formed, but the fixture has no producer 111 in county 018. Naming a
    // producer that does not exist counts as wrong use, with exit code 2, and not as a database
    // failure.
    QTest::newRow("missing producer") << QStringList{"--ssn", "111", "--state", "46", "--county", "018"} << "018";
    QTest::newRow("explaining everybody") << QStringList{"--all", "--explain"} << "--explain";
    QTest::newRow("explaining as csv") << QStringList{"--ssn", "111", "--state", "46", "--county", "017", "--explain",
                                                      "--format", "csv"}
                                       << "csv";
}

void RateCommandTest::wrongUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    // The database is complete and reachable, so a refusal can only come from the arguments.
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const CliRun run = runRate(arguments + fixture.connectionOptions(), fixture.home.path());
    QCOMPARE(run.exitCode, 2);
    // Nothing may reach standard output on wrong use, so that a caller reading it does not take a
    // message for a rated line.
    QCOMPARE(run.outLines, QStringList());
    QCOMPARE(run.errLines.size(), 1);
    QVERIFY2(run.errLines.first().startsWith("tuvary-cli: "), qPrintable(run.errLines.first()));
    QVERIFY2(run.errLines.first().contains(named), qPrintable(run.errLines.first()));
}

void RateCommandTest::databaseThatCannotBeRated_data()
{
    QTest::addColumn<QString>("file");     // name of the database file in the home folder, empty for none
    QTest::addColumn<QByteArray>("bytes"); // what the file holds
    QTest::addColumn<QString>("named");    // what the one line names
    // With no file name the test passes no --database, and the program has to look for its
    // configuration in the home folder, which is empty.
    QTest::newRow("no configuration file") << QString() << QByteArray() << "tuvary/tuvary.ini does not exist";
    // The slash tells the test not to create this file: the folder in its path is missing.
    QTest::newRow("folder that does not exist") << "missing/tuvary.db" << QByteArray() << "missing/tuvary.db";
    // The file holds one repeated byte and lacks the header of an SQLite database. SQLite reports
    // that with its result code 26, file is not a database.
    QTest::newRow("random bytes") << "random.db" << QByteArray(8192, '\x5a') << "DB Error Code: 26";
    // SQLite takes a file of zero bytes for a valid database without tables. Opening it therefore
    // succeeds, and the error comes only when the first table needed is not found.
    QTest::newRow("empty file") << "empty.db" << QByteArray() << "current_nisilage_rate";
}

void RateCommandTest::databaseThatCannotBeRated()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    QTemporaryDir home;
    QStringList arguments{"--all"};
    const QString path = home.filePath(file);
    if (!file.isEmpty()) {
        if (!file.contains(QLatin1Char('/'))) {
            // The QFile lives only in this block: its destructor closes the file and so writes out
            // the bytes before the program is started.
            QFile database(path);
            QVERIFY(database.open(QIODevice::WriteOnly));
            database.write(bytes);
        }
        arguments << "--database" << path;
    }
    const CliRun run = runRate(arguments, home.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.outLines, QStringList());
    QCOMPARE(run.errLines.size(), 1);
    QVERIFY2(run.errLines.first().contains(named), qPrintable(run.errLines.first()));
    // Opening a file never changes it, nor leaves anything beside it.
    if (!file.isEmpty() && !file.contains(QLatin1Char('/'))) {
        QFile database(path);
        QVERIFY(database.open(QIODevice::ReadOnly));
        QCOMPARE(database.readAll(), bytes);
        // A journal or a write-ahead log left behind by SQLite would show up in this list as a
        // second file.
        QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList{file});
    }
}

void RateCommandTest::readOnlyDatabaseIsRated()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    // The journal mode is recorded in the database file itself, so the program meets a
    // write-ahead-log database in a file it may not write to.
    QVERIFY(fixture.db.connection().useWriteAheadLog());
    // Closing comes before the file is read and protected. When the last connection closes, SQLite
    // moves the content of the log into the database file; without that, the bytes kept in before
    // could lack the fixture's rows.
    fixture.db.connection().database().close();
    QFile database(fixture.db.database());
    QVERIFY(database.open(QIODevice::ReadOnly));
    const QByteArray before = database.readAll();
    database.close();
    QVERIFY(database.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const CliRun run = runRate(QStringList{"--ssn", "111", "--state", "46", "--county", "017", "--today", "1999-02-01"}
                                   + fixture.connectionOptions(),
                               fixture.home.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines, QStringList{ratedLine});
    // The file is opened anew, since it was closed above and has to be read again from its start.
    QVERIFY(database.open(QIODevice::ReadOnly));
    QCOMPARE(database.readAll(), before);
}

void RateCommandTest::serverLostDuringTheRun()
{
    Fixture fixture(QStringLiteral("postgresql"));
    // Without a usable PostgreSQL database the test ends here. ready would be false as well, so
    // the check that follows has to come after this one or it would fail.
    if (!fixture.db.isReady())
        return;
    QVERIFY(fixture.ready);
    // The server drops the session when the history of producer 333 is read.
    QVERIFY(fixture.db.exec(QStringLiteral("ALTER TABLE farm_info RENAME TO farm_info_rows")));
    // The function ends the very session that calls it, but only for a row of producer 333. For
    // other rows it returns true, so that the view lets them through unchanged.
    QVERIFY(fixture.db.exec(QStringLiteral(
        "CREATE FUNCTION drop_session_at(ssn text) RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN IF ssn = '333' "
        "THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN true; END $$")));
    QVERIFY(fixture.db.exec(
        QStringLiteral("CREATE VIEW farm_info AS SELECT * FROM farm_info_rows WHERE drop_session_at(ssn_taxid)")));
    // PostgreSQL treats renaming a table and creating functions and views as part of the
    // transaction; the session of the program sees them only after this commit.
    QVERIFY(fixture.db.connection().commit());

    const CliRun run = runRate(QStringList{"--all", "--today", "1999-02-01"} + fixture.connectionOptions(),
                               fixture.home.path());
    QCOMPARE(run.exitCode, 1);
    // The histories come in batches of many producers: the one holding 333
    // never arrives, so nothing is rated, and no line is left half written.
    QCOMPARE(run.outLines, QStringList());
    QCOMPARE(run.errLines.size(), 1);
    // 57P01 is the SQLSTATE admin_shutdown, which PostgreSQL sends to a session ended by
    // pg_terminate_backend. Finding it in the message shows that the cause reached the user.
    QVERIFY2(run.errLines.first().contains(QLatin1String("DB Error Code: 57P01")), qPrintable(run.errLines.first()));
}

void RateCommandTest::historyStoredOutOfYearOrder()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // Twelve years, so that which ten are the newest matters: stored oldest
    // first for producer 111, newest first for 112, with no index to read
    // them in year order by (a PostgreSQL key can be dropped).
    QList<HistoryRows::Row> years = RatingFixture::evenYears(60, 1988).mid(0, 2) + RatingFixture::ratedYears();
    QList<HistoryRows::Row> reversed = years;
    std::reverse(reversed.begin(), reversed.end());
    // The index and the key go before the rows are added, so nothing is left that would hand the
    // rows back in year order by chance.
    QVERIFY(db.exec(QStringLiteral("DROP INDEX farm_info_producer")));
    if (db.connection().engine() == Connection::Engine::PostgreSQL)
        QVERIFY(db.exec(QStringLiteral("ALTER TABLE farm_info DROP CONSTRAINT farm_info_pkey")));
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QVERIFY(RatingFixture::addProducer(db, QStringLiteral("111"), QStringLiteral("017"), years));
    QVERIFY(RatingFixture::addProducer(db, QStringLiteral("112"), QStringLiteral("017"), reversed));
    QVERIFY(db.connection().commit());
    QTemporaryDir home;
    const CliRun run = runRate(QStringList{"--all", "--today", "1999-02-01"}
                                   + connectionOptions(db.dbms(), db.database(), db.dbParm()),
                               home.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.outLines.size(), 2);
    QVERIFY2(run.outLines.at(0).contains(QLatin1String("\"status\":\"rated\"")), qPrintable(run.outLines.at(0)));
    // The two producers differ only in their number and the order of their rows. With 112 replaced
    // by 111 the lines must be equal to the last character. The copy is needed because replace()
    // changes the string it is called on.
    QCOMPARE(QString(run.outLines.at(1)).replace(QLatin1String("\"112\""), QLatin1String("\"111\"")),
             run.outLines.at(0));
}

void RateCommandTest::failedLookupsAreNoMissingRates_data()
{
    TestDatabase::addBackendColumn();
    QTest::addColumn<QString>("droppedTable");
    QTest::addColumn<QString>("errorPart");
    // Each backend gets two rows, one for each table to be dropped. The values follow the order in
    // which the columns were added, with the backend first.
    for (const QString &backend : TestDatabase::backends()) {
        const QByteArray name = backend.toUtf8();
        QTest::addRow("base rates/%s", name.constData()) << backend << "tuvary_92" << "county rate lookup failed";
        QTest::addRow("rate years/%s", name.constData()) << backend << "current_nisilage_rate" << "rate years";
    }
}

void RateCommandTest::failedLookupsAreNoMissingRates()
{
    QFETCH(QString, backend);
    QFETCH(QString, droppedTable);
    QFETCH(QString, errorPart);
    Fixture fixture(backend);
    if (!fixture.ready)
        return;
    // A table name cannot be bound as a query parameter, so it is put into the statement as text.
    // The names come from the rows above.
    QVERIFY(fixture.db.exec(QStringLiteral("DROP TABLE ") + droppedTable));
    QVERIFY(fixture.db.connection().commit());
    const CliRun run = runRate(QStringList{"--all"} + fixture.connectionOptions(), fixture.home.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errLines.size(), 1);
    QVERIFY2(run.errLines.first().contains(errorPart), qPrintable(run.errLines.first()));
    QVERIFY2(run.errLines.first().contains(droppedTable), qPrintable(run.errLines.first()));
    // A query that fails is something else than a query that finds no row: only the second may
    // lead to missing_rates. Lines written before the failure are allowed, so their number is not
    // checked, just that none of them reports a missing rate.
    for (const QString &line : run.outLines)
        QVERIFY2(!line.contains(QLatin1String("missing_rates")), qPrintable(line));
}

void RateCommandTest::outputThatCannotBeWritten()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const QString output = fixture.home.filePath("rated.jsonl");
    // The output goes to a file limited to 1000 bytes. The lines of the four producers are longer
    // than that together, so the output cannot be completed.
    const CliRun run = runRate(QStringList{"--all"} + fixture.connectionOptions(), fixture.home.path(), 1000, output);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.errLines.size(), 1);
    // The system's reason: the size limit stands for a full disk here.
    QVERIFY2(run.errLines.first().contains("cannot write the output: File too large"),
             qPrintable(run.errLines.first()));
}

// The stored values are written as SQL literals, quotes included, because they are pasted into an
// UPDATE. notANumber marks the values that stay text; the others are numbers, however odd, and
// must bring no notice.
void RateCommandTest::hostileStoredValuesReadAlike_data()
{
    QTest::addColumn<QString>("stored"); // SQL literal put into the newest year's yield
    QTest::addColumn<bool>("notANumber");
    QTest::newRow("text") << "'abc'" << true;
    // SQLite turns text into a number in a NUMERIC column only if the whole of it reads as one.
    // The comma prevents that, so '1,105' stays text and must be neither 1 nor 1105.
    QTest::newRow("thousands separator") << "'1,105'" << true;
    QTest::newRow("negative") << "-500" << false;
    QTest::newRow("huge") << "1e308" << false;
    // SQLite does not enforce the two places of NUMERIC(10,2), so all three are stored and both
    // readers have to deal with them in the same way.
    QTest::newRow("more places than the column keeps") << "118.455" << false;
}

void RateCommandTest::hostileStoredValuesReadAlike()
{
    QFETCH(QString, stored);
    QFETCH(bool, notANumber);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // A history table made before the number columns checked what they hold.
    QVERIFY(db.exec(QStringLiteral("DROP TABLE farm_info")));
    QVERIFY(db.exec(QStringLiteral(
        "CREATE TABLE farm_info (year INTEGER, ssn_taxid VARCHAR(14), stat_code VARCHAR(2), county_code VARCHAR(3), "
        "crop_code VARCHAR(4), liability NUMERIC(14,2), premium NUMERIC(14,2), indemnity NUMERIC(14,2), "
        "acres_plt NUMERIC(12,2), yield NUMERIC(10,2), PRIMARY KEY (year, ssn_taxid, stat_code, county_code))")));
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QVERIFY(RatingFixture::addProducer(db, QStringLiteral("111"), QStringLiteral("017"), RatingFixture::ratedYears()));
    // The value goes in after the regular history, so a single year, the newest, is changed and
    // the other nine stay sound.
    QVERIFY(db.exec(QStringLiteral("UPDATE farm_info SET yield = %1 WHERE year = 1999").arg(stored)));
    QVERIFY(db.connection().commit());

    QTemporaryDir home;
    const CliRun run = runRate(QStringList{"--ssn", "111", "--state", "46", "--county", "017", "--today", "1999-02-01"}
                                   + connectionOptions(db.dbms(), db.database(), db.dbParm()),
                               home.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines.size(), 1);
    const QJsonObject line = QJsonDocument::fromJson(run.outLines.first().toUtf8()).object();

    // The worksheet reads the same rows through its history grid.
    RecordingMessages messages;
    DataViewBuffer history(Definitions::d_farm_info());
    history.settransobject(db.connection());
    // The odd value must not cost a row: all ten years arrive in the grid.
    QCOMPARE(history.retrieve(QStringLiteral("111"), QStringLiteral("46"), QStringLiteral("017")), 10L);
    QVERIFY(f_yr_calcs(db.connection()));
    RatingChain chain(history, db.connection());
    chain.is_state_cd = QStringLiteral("46");
    chain.is_county_cd = QStringLiteral("017");
    // Notices are switched off for the chain, yet a value that is not a number is still expected
    // to be reported, as the count of messages below shows.
    chain.setNoticesShown(false);
    QVERIFY(chain.recalc());
    const auto decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit);

    // null becomes an empty string, the same as figureText gives for an empty optional, so the two
    // can be compared directly. Seventeen significant digits are enough to tell any two doubles
    // apart.
    const auto jsonText = [&](const char *key) {
        const QJsonValue value = line.value(QLatin1String(key));
        return value.isNull() ? QString() : QString::number(value.toDouble(), 'g', 17);
    };
    const auto figureText = [](std::optional<std::int16_t> value) {
        return value ? QString::number(*value) : QString();
    };
    // The total of the chain is narrowed to 16 bits before it is compared, because the line
    // carries it in that range. A total of 70000, for example, would be compared as 70000 − 65536
    // = 4464.
    QCOMPARE(jsonText("totyld_curr"), figureText(chain.ii_totyld_curr ? std::optional<std::int16_t>(
                                                                            std::int16_t(*chain.ii_totyld_curr))
                                                                      : std::nullopt));
    QCOMPARE(jsonText("aph_curr"), figureText(chain.ii_aph_curr));
    // The hostile value may or may not leave the producer ratable; what counts is that command and
    // worksheet decide alike.
    QCOMPARE(line.value("status").toString() == QLatin1String("rated"),
             decision.outcome == RatingDisplay::Outcome::Rated);
    // The rate is taken from the raw line and not from the parsed object, since a double would
    // lose trailing zeros and digits beyond its precision. The pattern reads up to the next comma,
    // which is there because expire follows.
    const QRegularExpression maxIncrease(QStringLiteral("\"max_increase\":([^,]*),"));
    QCOMPARE(maxIncrease.match(run.outLines.first()).captured(1),
             chain.id_max_increase.isNull() ? QStringLiteral("null") : chain.id_max_increase.toString());

    // Text where a number belongs is named by both, with the table, the key, the year and the column.
    const QJsonArray notices = line.value("notices").toArray();
    // Checked in both directions: the notice must be there for text and must be absent for a
    // number, even a negative or huge one.
    QCOMPARE(notices.contains(QStringLiteral("not_a_number:farm_info:1999:yield")), notANumber);
    QCOMPARE(messages.shown.size(), notANumber ? 1 : 0);
    if (notANumber) {
        const QString text = messages.shown.first().text;
        QVERIFY2(text.contains(QLatin1String("farm_info")) && text.contains(QLatin1String("year 1999"))
                     && text.contains(QLatin1String("ssn_taxid 111")) && text.contains(QLatin1String("yield holds")),
                 qPrintable(text));
    }
}

void RateCommandTest::explainAsText()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    // The names are set so that the heading of the calculation has known text. The commit belongs
    // to the same check, because the program reads the row through its own connection.
    QVERIFY(fixture.db.exec("UPDATE producer_info SET first_name = 'Ann', last_name = 'Olsen', company_name = "
                            "'Olsen Farms' WHERE ssn_taxid = '111'")
            && fixture.db.connection().commit());
    const CliRun run = runRate(QStringList{"--explain", "--ssn", "111", "--state", "46", "--county", "017", "--today",
                                           "1999-02-01"}
                                   + fixture.connectionOptions(),
                               fixture.home.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    const QStringList &lines = run.outLines;
    QCOMPARE(lines.first(), "ssn_taxid 111, state code 46, county code 017: rated");
    QCOMPARE(lines.at(1), "Calculation for Ann Olsen Olsen Farms (SSN or tax ID 111, state 46, county 017)");
    QCOMPARE(lines.at(2), "Rated on 1999-02-01 with the rate years 1997 to 1999 and the sales closing date "
                          "1999-03-15; 10 history rows");
    // The sections in order, each with what decides the rating.
    const QStringList expected{
        "Walk 1: The ten most recent planted years",
        "  row  year  acres planted  yield  whole bushels  counted",
        "  7    1996  100            70.9   70             yes",
        "Walk 2: The ten most recent planted years up to the oldest rate year 1997",
        "  10   1999  100            150                   no: newer than the oldest rate year",
        "Walk 3: The ten most recent insured years",
        "  7    1996  10000      1000       0.1              yes",
        "Lookups",
        "  5. the county's base-year grain rate for the APH  [ld_aph_grain_92_ratecurr]",
        "     looked for: state 46, county 017, type 016 or 029, practice 003, coverage 65%, span any, APH low_aph ≤ "
        "121 ≤ high_aph  [tuvary_92.rate_coverage_65]",
        "     found: 4.000  [state_code 46, county_code 017, type_code 016, practice_code 003, r_span R05, low_aph "
        "100.000 to high_aph 123.000]",
        "Figures",
        "  The production history yield (APH) and the loss cost ratio  [wf_aph_calcs]",
        "    APH = 1211 / 10 = 121.1, rounded to 121  [ii_aph_curr]",
        "    guarantee = 121 × 0.65 = 78.65, truncated to 78  [ii_guarantee_curr]",
        "  The bushel-loss and comparison rates  [wf_secondary_functions]",
        "    non-loss years = 10 planted years − 2 loss years = 8  [ii_nonloss_yrs]",
        "  The suggested rate at the 75% coverage level  [wf_final_functions]",
        "    suggested rate = 0.0480 / 0.65 = 0.07384615384615384615384615384615385, rounded to 0.0738  "
        "[id_max_increase]",
        "Result: rated: every rate above 0, 10 planted years (at least 5), 8 non-loss years (at least 3)  [branch 4: "
        "ii_curr_plt_cnt, ii_nonloss_yrs]",
        "  rate line: 1999  Rate @ 75% Coverage level = 0.0738  [suggested_rate]",
        "  T-yield line: 1999 T-Yield = 100  [t_yield_t]",
        "  APH: 121  [aph_t]",
    };
    // Each line is searched from just after the last one found, so the sections must come in this
    // order, while other lines may stand between them. Some figures to follow: the yield 70.9 of
    // 1996 counts as 70 whole bushels, its loss ratio is 1000 / 10000 = 0.1, and 1999 is left out
    // of walk 2 because it is newer than 1997. The APH 121 lies between 100 and 123, which selects
    // the row with the rate 4.000, a percentage that appears as 0.040 in ratedLine.
    qsizetype at = 0;
    for (const QString &line : expected) {
        const qsizetype found = lines.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("not found in order: ") + line + "\n" + run.out));
        at = found + 1;
    }
}

void RateCommandTest::explainAsJson()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    QVERIFY(fixture.ready);
    const QStringList producer{"--ssn", "111", "--state", "46", "--county", "017", "--today", "1999-02-01"};
    // --explain alone writes text, so jsonl has to be asked for here.
    const CliRun run = runRate(producer + QStringList{"--explain", "--format", "jsonl"} + fixture.connectionOptions(),
                               fixture.home.path());
    QCOMPARE(run.errLines, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines.size(), 1);
    // The usual line, with the steps added at its end.
    const QString line = run.outLines.first();
    // chopped(1) removes the closing brace of ratedLine, the point where the steps are added. All
    // that comes before must be the same as without --explain.
    QVERIFY2(line.startsWith(ratedLine.chopped(1) + ",\"steps\":{"), qPrintable(line));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
    QVERIFY2(!object.isEmpty(), qPrintable(error.errorString()));
    const QJsonObject steps = object.value("steps").toObject();
    QCOMPARE(steps.value("gl_min_db_year").toInt(), 1997);
    QCOMPARE(steps.value("row_count").toInt(), 10);

    const QJsonArray planted = steps.value("walks").toObject().value("planted").toArray();
    QCOMPARE(planted.size(), 10);
    // This array runs from the newest year back: 1999, 1998, 1997, 1996, so 1996 has index 3. The
    // row number 7 in the text output counts the other way, from the oldest.
    const QJsonObject year1996 = planted.at(3).toObject();
    QCOMPARE(year1996.value("year").toDouble(), 1996);
    QCOMPARE(year1996.value("yield").toDouble(), 70.9);
    QCOMPARE(year1996.value("whole_yield").toInt(), 70);
    QCOMPARE(year1996.value("counted").toBool(), true);
    const QJsonObject year1999 =
        steps.value("walks").toObject().value("planted_up_to_oldest_rate_year").toArray().at(0).toObject();
    QCOMPARE(year1999.value("counted").toBool(), false);
    QCOMPARE(year1999.value("reason").toString(), "newer than the oldest rate year");

    const QJsonArray lookups = steps.value("lookups").toArray();
    QCOMPARE(lookups.size(), 7);
    // Index 4 is the lookup numbered 5 in the text output, the base-year grain rate for the APH.
    const QJsonObject grain = lookups.at(4).toObject();
    QCOMPARE(grain.value("outcome").toString(), "found");
    QCOMPARE(grain.value("conditions").toObject().value("type").toString(), "016 or 029");
    QCOMPARE(grain.value("row").toObject().value("r_span").toString(), "R05");
    QCOMPARE(grain.value("low_aph").toDouble(), 100);
    QCOMPARE(grain.value("high_aph").toDouble(), 123);
    QCOMPARE(grain.value("value").toDouble(), 4);

    // Every figure of the line is in the steps with the same exact text.
    QHash<QString, QString> recorded;
    for (const QJsonValue &figure : steps.value("figures").toArray())
        recorded.insert(figure.toObject().value("name").toString(), figure.toObject().value("formula").toString());
    QCOMPARE(recorded.value("ii_aph_curr"), "APH = 1211 / 10 = 121.1, rounded to 121");
    // Compared as text: the exact digits, not their nearest doubles.
    const qsizetype stepsAt = line.indexOf(",\"steps\":");
    for (const char *name : {"max_increase", "bushel_loss_formulacurr", "aph_curr", "totlcr_curr", "expire"}) {
        const QRegularExpression figure(
            QStringLiteral("\\{\"step\":\"wf_\\w+\",\"name\":\"(ii|id|idt)_%1\","
                           "\"formula\":\"[^\"]*\",\"value\":([^}]*)\\}")
                .arg(QLatin1String(name)));
        // The names in the steps carry a prefix, ii, id or idt, that the keys of the line lack.
        // The second capture is the raw value up to the closing brace, with its quotes in the case
        // of expire.
        const QRegularExpressionMatch found = figure.match(line, stepsAt);
        QVERIFY2(found.hasMatch(), name);
        const QString topLevel = QStringLiteral("\"%1\":").arg(QLatin1String(name));
        const qsizetype valueAt = line.indexOf(topLevel) + topLevel.size();
        // One character more than the value is compared, and it must be the comma. Otherwise a
        // shorter number would pass as the beginning of a longer one, 0.073 for 0.0738.
        QCOMPARE(line.mid(valueAt, found.captured(2).size() + 1), found.captured(2) + QLatin1Char(','));
    }
    // The same branch and the same deciding figures as in the result line of explainAsText.
    QCOMPARE(steps.value("display").toObject().value("branch").toInt(), 4);
    QCOMPARE(steps.value("display").toObject().value("figures").toArray(),
             (QJsonArray{"ii_curr_plt_cnt", "ii_nonloss_yrs"}));
    QCOMPARE(steps.value("ssn_taxid").toString(), "111");
}

void RateCommandTest::explainWithoutHistory()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    // Producer 222 exists but has no history. No --today is given, as nothing expected here
    // depends on the day.
    const QStringList producer{"--explain", "--ssn", "222", "--state", "46", "--county", "017"};
    const CliRun text = runRate(producer + fixture.connectionOptions(), fixture.home.path());
    // Having nothing to rate is a result and not an error, so the exit code stays 0 in both
    // formats.
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.outLines,
             (QStringList{"ssn_taxid 222, state code 46, county code 017: no_rows", "no history rows to rate"}));
    const CliRun json = runRate(producer + QStringList{"--format", "jsonl"} + fixture.connectionOptions(),
                                fixture.home.path());
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.outLines.size(), 1);
    const QJsonObject object = QJsonDocument::fromJson(json.outLines.first().toUtf8()).object();
    QCOMPARE(object.value("status").toString(), "no_rows");
    // The steps key stays in the object with the value null, so a reader can tell a producer
    // without steps from a run without --explain.
    QVERIFY(object.contains("steps") && object.value("steps").isNull());
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc output is
// included after it because a class with Q_OBJECT that is defined in a source file has no header
// from which its meta-object code could be built.
QTEST_GUILESS_MAIN(RateCommandTest)
#include "tst_RateCommand.moc"
