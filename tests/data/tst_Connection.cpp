/*
 * Checks what Connection promises to its callers on each backend: a transaction stays open until
 * commit, values survive the trip to the database and back, absent tables are listed, and a failed
 * connect explains itself. Most tests build a TestDatabase for the backend named in the data row
 * and return early if it is not ready. Writes go through beginWrite and a QSqlQuery on the
 * connection's database. Where visibility matters, a second connection to the same database reads
 * what the first has committed.
 */
#include "data/Connection.h"
#include "data/Schema.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

class ConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void transactionStaysOpen_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void transactionStaysOpen();
    void decimalsTravelExactly_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void decimalsTravelExactly();
    void rangeComparisonsAreNumeric_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void rangeComparisonsAreNumeric();
    void metacharactersStoredLiterally_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void metacharactersStoredLiterally();
    void missingTablesAreNamed_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void missingTablesAreNamed();
    void connectFailures_data();
    void connectFailures();
};

namespace {

// Returns -1 on failure, so a failed query cannot pass for an empty table, which gives 0. The
// table name is joined into the text because SQL cannot bind an identifier; callers pass fixed
// names.
int countRows(Connection &connection, const QString &table)
{
    QSqlQuery query(connection.database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Leaves the row uncommitted, so the caller decides when others may see it. The write is begun
// before the insert, and a refusal there returns false without running any SQL.
bool insertAbbrev(Connection &connection, const QString &abbrev)
{
    if (!connection.beginWrite())
        return false;
    QSqlQuery query(connection.database());
    query.prepare(QStringLiteral("INSERT INTO state_abbrev (state_abbrev) VALUES (?)"));
    query.addBindValue(abbrev);
    return query.exec();
}

} // namespace

void ConnectionTest::transactionStaysOpen()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    Connection observer;
    db.configure(observer);
    QCOMPARE(observer.connect(), 0);

    // Uncommitted writes stay invisible to another connection...
    QVERIFY(insertAbbrev(db.connection(), QStringLiteral("IA")));
    // This count also starts the observer's own read, which is why it has to commit before it can
    // be asked again.
    QCOMPARE(countRows(observer, QStringLiteral("state_abbrev")), 0);
    QVERIFY(db.connection().commit());
    // The observer's own transaction began before the commit; a fresh one sees it.
    QVERIFY(observer.commit());
    QCOMPARE(countRows(observer, QStringLiteral("state_abbrev")), 1);

    // ...and a commit opens the next transaction at once: nothing autocommits.
    QVERIFY(insertAbbrev(db.connection(), QStringLiteral("ND")));
    // Ending the observer's transaction first gives the next count a fresh view. A count of 1 then
    // proves that ND is still uncommitted, and not merely that the observer is reading an old
    // snapshot.
    QVERIFY(observer.commit());
    QCOMPARE(countRows(observer, QStringLiteral("state_abbrev")), 1);
    // The observer's open transaction (a reader) does not block the writer's commit.
    QVERIFY2(db.connection().commit(), lastErrorOf(db.connection()).constData());
    QVERIFY(observer.commit());
    QCOMPARE(countRows(observer, QStringLiteral("state_abbrev")), 2);
}

void ConnectionTest::decimalsTravelExactly()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.connection().beginWrite());
    QSqlQuery insert(db.connection().database());
    insert.prepare(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, liability, "
                                  "acres_plt, yield) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // Values are bound by position, so their order must match the column list above: the last
    // three are liability, acres_plt and yield.
    insert.addBindValue(1999);
    insert.addBindValue(QStringLiteral("123456789012"));
    insert.addBindValue(QStringLiteral("46"));
    insert.addBindValue(QStringLiteral("017"));
    insert.addBindValue(SqlValue::fromDecimal(Decimal::fromString("123456789012.35")));
    insert.addBindValue(SqlValue::fromDecimal(Decimal::fromString("18.30")));
    // A default Decimal is null. It must be stored as NULL and come back as null, not as zero.
    insert.addBindValue(SqlValue::fromDecimal(Decimal()));
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

    QSqlQuery select(db.connection().database());
    // Asks the driver for numbers as text instead of doubles, which could lose digits. The policy
    // takes effect at the next exec or prepare, so it is set before the query runs.
    select.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY(select.exec(QStringLiteral("SELECT liability, acres_plt, yield FROM farm_info")));
    QVERIFY(select.next());
    QCOMPARE(SqlValue::toDecimal(select.value(0), 2).toString(), QStringLiteral("123456789012.35"));
    // The two places asked for restore the trailing zero: a backend that returns 18.3 must still
    // give 18.30.
    QCOMPARE(SqlValue::toDecimal(select.value(1), 2).toString(), QStringLiteral("18.30"));
    QVERIFY(SqlValue::toDecimal(select.value(2), 2).isNull());
}

void ConnectionTest::rangeComparisonsAreNumeric()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.exec(QStringLiteral("INSERT INTO tuvary_92 (state_code, county_code, low_aph, high_aph, "
                                   "rate_coverage_65) VALUES ('46', '017', 90, 110, 5.5)")));
    QSqlQuery query(db.connection().database());
    query.prepare(QStringLiteral("SELECT rate_coverage_65 FROM tuvary_92 WHERE (low_aph <= ? AND high_aph >= ?)"));
    // As text, "100" < "90" and "110" < "99.5"; numerically 99.5 lies inside.
    query.addBindValue(SqlValue::fromDecimal(Decimal::fromString("99.5")));
    // Each placeholder takes its own value, so the number is bound once for the lower limit and
    // once for the upper.
    query.addBindValue(SqlValue::fromDecimal(Decimal::fromString("99.5")));
    QVERIFY(query.exec());
    // Compared as text, 110 would sort before 99.5, the upper limit would fail and no row would
    // come back. Finding the row is therefore the proof that the comparison is numeric.
    QVERIFY(query.next());
    QCOMPARE(SqlValue::toDecimal(query.value(0), 3).toString(), QStringLiteral("5.500"));
}

void ConnectionTest::metacharactersStoredLiterally()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // After C++ unescaping the name holds both kinds of quote, a statement separator, a comment
    // marker, a backslash and the two LIKE wildcards. Binding must keep them as plain characters.
    const QString name = QStringLiteral("O'Brien\"; DROP TABLE farm_info; --\\%_");
    QVERIFY(db.connection().beginWrite());
    QSqlQuery insert(db.connection().database());
    insert.prepare(QStringLiteral("INSERT INTO company_db (company_nm) VALUES (?)"));
    insert.addBindValue(name);
    QVERIFY(insert.exec());
    QSqlQuery select(db.connection().database());
    QVERIFY(select.exec(QStringLiteral("SELECT company_nm FROM company_db")));
    QVERIFY(select.next());
    QCOMPARE(select.value(0).toString(), name);
    QStringList missing;
    // Had the DROP TABLE inside the name been run, farm_info would be listed here. The select
    // above needs no commit, since a connection sees its own writes.
    QVERIFY(db.connection().missingTables(Schema::tableNames(), &missing));
    QVERIFY(missing.isEmpty());
}

void ConnectionTest::missingTablesAreNamed()
{
    QFETCH(QString, backend);
    TestDatabase db(backend, false);
    if (!db.isReady())
        return;
    QStringList missing;
    QVERIFY(db.connection().missingTables(Schema::tableNames(), &missing));
    // In a database built without the schema each table is missing, and the list keeps the order
    // of Schema::tableNames.
    QCOMPARE(missing, Schema::tableNames());
    // One column is enough: the check goes by table name and does not compare columns.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE farm_info (year INTEGER)")));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE st_cnty (state_code VARCHAR(2))")));
    QStringList expected = Schema::tableNames();
    expected.removeAll(QStringLiteral("farm_info"));
    expected.removeAll(QStringLiteral("st_cnty"));
    // The same list is passed again while still full from the first call. It must be replaced, not
    // added to, or the comparison below would find the old names as well.
    QVERIFY(db.connection().missingTables(Schema::tableNames(), &missing));
    QCOMPARE(missing, expected);
}

// An empty code or textPart means that the value depends on the system: any non-empty code is then
// accepted, and an empty text is contained in every message.
void ConnectionTest::connectFailures_data()
{
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("dbParm");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("textPart");

    QTest::newRow("unknown interface") << "Oracle" << "x" << "" << "-1" << "\"Oracle\"";
    // Settings made of a single space count as missing, as empty ones would.
    QTest::newRow("settings missing") << " " << " " << " " << "-1" << "DBMS";
    // 14 is SQLite's code for a file it cannot open. The folder does not exist either, so SQLite
    // could not create the file in passing.
    QTest::newRow("sqlite file missing") << "SQLite" << "/nonexistent/folder/tuvary.db" << "" << "14" << "";
    // The timeout of two seconds keeps the test short where the attempt is neither answered nor
    // refused.
    QTest::newRow("no server listening")
        << "PostgreSQL" << "tuvary" << "host=127.0.0.1;port=1;connect_timeout=2" << "" << "";
}

void ConnectionTest::connectFailures()
{
    QFETCH(QString, dbms);
    QFETCH(QString, database);
    QFETCH(QString, dbParm);
    QFETCH(QString, code);
    QFETCH(QString, textPart);
    Connection connection;
    connection.DBMS = dbms;
    connection.Database = database;
    connection.DbParm = dbParm;
    // A failed connect returns -1 and leaves the same value in resultCode. The code and text must
    // both be filled, so a caller can report the failure without asking the driver.
    QCOMPARE(connection.connect(), -1);
    QCOMPARE(connection.resultCode(), -1);
    QVERIFY(!connection.dbErrorCode().isEmpty());
    if (!code.isEmpty())
        QCOMPARE(connection.dbErrorCode(), code);
    QVERIFY(!connection.dbErrorText().isEmpty());
    QVERIFY2(connection.dbErrorText().contains(textPart), qPrintable(connection.dbErrorText()));
    QVERIFY(!connection.isConnected());
}

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_Connection.moc"
