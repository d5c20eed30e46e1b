// Runs the built tuvary-cli init against new SQLite files and empty PostgreSQL
// databases and reads back what it left.
#include "CliRun.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The database that init is pointed at: a SQLite file that does not exist yet,
// or an empty PostgreSQL database on the test server.
class InitTarget
{
public:
    // Any backend other than "postgresql" leaves m_server null, and the null pointer is what marks
    // the target as SQLite everywhere else in the class. The false asks TestDatabase for a
    // database without the tables, since init has to create them itself.
    explicit InitTarget(const QString &backend) : m_backend(backend)
    {
        if (backend == QLatin1String("postgresql"))
            m_server = std::make_unique<TestDatabase>(backend, false);
    }

    // A SQLite target is ready at once because nothing is prepared for it. For PostgreSQL the
    // answer comes from TestDatabase, and tests must return early when it is false.
    bool isReady() const { return !m_server || m_server->isReady(); }
    bool isSqlite() const { return !m_server; }
    QString dbms() const { return m_server ? m_server->dbms() : QStringLiteral("SQLite"); }
    // For SQLite this is only a path inside the temporary folder; the constructor creates no file
    // there, so init meets a name that does not exist yet.
    QString database() const { return m_server ? m_server->database() : m_dir.filePath(QStringLiteral("tuvary.db")); }
    // This is the same folder that holds the SQLite file, so a test that lists it sees both the
    // database and anything else the run left behind.
    QString configHome() const { return m_dir.path(); }

    QStringList options() const
    {
        return connectionOptions(dbms(), database(), m_server ? m_server->dbParm() : QString());
    }

    // The extra arguments follow the connection options on the command line. The size limit goes
    // straight to runCli; only the full-disk test passes one.
    CliRun init(const QStringList &extra = {}, qint64 limitFileBytes = 0) const
    {
        return runCli(QStringList{QStringLiteral("init")} + options() + extra, configHome(), limitFileBytes);
    }

    // A connection that reads what init left; opened on first use.
    Connection &reader()
    {
        // PostgreSQL reuses the connection TestDatabase already holds. A transaction may be open
        // on it from earlier statements, so a test that used it before init commits before reading
        // again.
        if (m_server)
            return m_server->connection();
        // The SQLite connection is made only once a test asks for it, so call this after init;
        // otherwise the reader could touch the file before the command has seen it.
        if (!m_reader) {
            m_reader = std::make_unique<Connection>();
            m_reader->DBMS = dbms();
            m_reader->Database = database();
            m_reader->connect();
        }
        return *m_reader;
    }

private:
    QString m_backend;
    // Members are destroyed in reverse order of declaration, so the reader and the server go first
    // and the folder is removed only after the SQLite connection is closed. Keep m_dir above them.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_server;
    std::unique_ptr<Connection> m_reader;
};

// Returns the first column of each row, with the values bound to the question marks in order. A
// failed query logs a warning and gives an empty list, the same as a query that finds no rows.
QVariantList column(Connection &connection, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(connection.database());
    // The policy takes effect at prepare, so it has to be set before it. It keeps exact numerics
    // from being narrowed to a double on the way into the variant.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QVariantList result;
    if (!query.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return result;
    }
    while (query.next())
        result << query.value(0);
    return result;
}

// Gives -1 when the query fails or does not return exactly one row. No COUNT can be -1, so a
// broken query cannot pass for an expected 0.
int count(Connection &connection, const QString &sql, const QVariantList &values = {})
{
    const QVariantList result = column(connection, sql, values);
    return result.size() == 1 ? result.first().toInt() : -1;
}

// Names are put in lower case before sorting, so neither the server's spelling nor its listing
// order affects the comparison with nineTables().
QStringList sortedTables(Connection &connection)
{
    QStringList tables;
    for (const QString &table : connection.database().tables(QSql::Tables))
        tables << table.toLower();
    tables.sort();
    return tables;
}

// The expected names come from Schema, so a table added there is expected here too. Their case is
// left alone, so they must be in lower case to match sortedTables().
QStringList nineTables()
{
    QStringList tables = Schema::tableNames();
    tables.sort();
    return tables;
}

// A file that cannot be opened gives an empty array. Compared with a snapshot that had content, a
// deleted file therefore counts as changed.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Each test makes its own databases and folders, so none depends on what another
// left.
class InitCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // The column has to exist before rows are added to it. The test then runs once for each row
    // and fetches the value as "backend".
    void createsTheTables_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void createsTheTables();
    void fillsTheDemoData_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void fillsTheDemoData();
    void demoProducersCoverEveryOutcome();
    void demoDataIsTheSameEveryTime();
    void refusesDatabasesInUse_data();
    void refusesDatabasesInUse();
    void acceptsAnEmptySqliteFile();
    void readmeLineWorksWithoutConfiguration();
    void badInputIsOneLine_data();
    void badInputIsOneLine();
    void connectionFromTheConfigurationFile_data();
    void connectionFromTheConfigurationFile();
    void fullDiskRemovesTheNewFile();
    void failedFillRemovesTheTables();
};

// Without --demo the tables must all be there and all be empty, and nothing may be written to the
// error stream.
void InitCommandTest::createsTheTables()
{
    QFETCH(QString, backend);
    InitTarget target(backend);
    if (!target.isReady())
        return;
    const CliRun run = target.init();
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.errLines.isEmpty(), qPrintable(run.errLines.join('\n')));
    QCOMPARE(sortedTables(target.reader()), nineTables());
    // A table name cannot be bound as a value, so it is joined into the statement; the names come
    // from Schema.
    for (const QString &table : Schema::tableNames())
        QCOMPARE(count(target.reader(), QStringLiteral("SELECT COUNT(*) FROM ") + table), 0);
}

void InitCommandTest::fillsTheDemoData()
{
    QFETCH(QString, backend);
    InitTarget target(backend);
    if (!target.isReady())
        return;
    const CliRun run = target.init({QStringLiteral("--demo")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.errLines.isEmpty(), qPrintable(run.errLines.join('\n')));
    Connection &db = target.reader();
    QCOMPARE(sortedTables(db), nineTables());

    QCOMPARE(count(db, "SELECT COUNT(*) FROM st_cnty"), 3231);
    // The number of distinct state codes equals the number of rows in state_abbrev, checked next:
    // both are 56.
    QCOMPARE(count(db, "SELECT COUNT(DISTINCT state_code) FROM st_cnty"), 56);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM state_abbrev"), 56);
    // The codes are text with leading zeros: '017' finds the county, '17' would not. This county
    // and the next are the two whose rates are checked further down.
    QCOMPARE(column(db, "SELECT county_name FROM st_cnty WHERE state_code = '46' AND county_code = '017'"),
             QVariantList{QStringLiteral("Buffalo")});
    QCOMPARE(column(db, "SELECT county_name FROM st_cnty WHERE state_code = '38' AND county_code = '003'"),
             QVariantList{QStringLiteral("Barnes")});
    // Every state name fits its column in full (none cut off at 40 characters).
    QCOMPARE(count(db, "SELECT COUNT(*) FROM st_cnty WHERE state_name = 'Northern Mariana Islands'"), 4);

    // One company; both agencies carry its code and a telephone number in the mask's form.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM company_db"), 1);
    // The one-element result is passed on as the bind list of the next query. That works because
    // the row count was just checked to be 1, which fills its single question mark.
    const QVariantList companyCode = column(db, "SELECT company_cd FROM company_db");
    QCOMPARE(count(db, "SELECT COUNT(*) FROM agency_db WHERE company_cd = ?", companyCode), 2);
    // The form has no space after the bracket: (123)456-7890 matches, while 123-456-7890 and (123)
    // 456-7890 do not. The anchors also rule out text before or after the number.
    const QRegularExpression phoneMask(QStringLiteral("^\\(\\d{3}\\)\\d{3}-\\d{4}$"));
    for (const QVariant &phone : column(db, "SELECT agency_ph FROM agency_db")
                                     + column(db, "SELECT company_ph FROM company_db"))
        QVERIFY2(phoneMask.match(phone.toString()).hasMatch(), qPrintable(phone.toString()));

    // The rate table holds exactly the three crop years ending last year.
    const int lastYear = QDate::currentDate().year() - 1;
    // The expected years follow the clock: a run during 2030 looks for 2027, 2028 and 2029. The
    // parentheses around the list keep its commas from being read as separators between the
    // macro's arguments.
    QCOMPARE(column(db, "SELECT DISTINCT year FROM current_nisilage_rate ORDER BY year"),
             (QVariantList{lastYear - 2, lastYear - 1, lastYear}));
    // The county codes are paired with their states here: 017 belongs to 46 and 003 to 38. A
    // county code alone does not identify a county, so both are bound.
    for (const char *county : {"017", "003"}) {
        const QString state = QLatin1String(county) == QLatin1String("017") ? QStringLiteral("46") : QStringLiteral("38");
        // One combination of type, practice, span and coverage must give three rows, in line with
        // the three crop years. Comparing coverage for equality works even in floating point, as
        // 0.75 is exact in binary.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM current_nisilage_rate WHERE state_code = ? AND county_code = ? AND "
                           "type_code = '026' AND practice_code = '003' AND r_span = 'R05' AND coverage = 0.75",
                       {state, QString::fromLatin1(county)}),
                 3);
        // The base rates are asked for without a year, and either of the two types will do, but
        // together they must give exactly one row.
        QCOMPARE(count(db, "SELECT COUNT(*) FROM tuvary_92 WHERE state_code = ? AND county_code = ? AND "
                           "(type_code = '026' OR type_code = '028') AND practice_code = '003' AND r_span = 'R05'",
                       {state, QString::fromLatin1(county)}),
                 1);
    }
    // The stored T-yield is in tons: Buffalo's 15 means 100 bushels.
    QCOMPARE(SqlValue::toDecimal(column(db, "SELECT t_yield FROM t_yield WHERE state_code = '46' AND "
                                            "county_code = '017'")
                                     .value(0),
                                 3)
                 .toString(),
             QStringLiteral("15.000"));
    // Each rate county has its base rates; all but one have a T-yield.
    const int rateCounties =
        count(db, "SELECT COUNT(*) FROM (SELECT DISTINCT state_code, county_code FROM current_nisilage_rate) c");
    // Without this floor the next comparison would also hold with both rate tables empty, and a
    // failed count of -1 is stopped here as well.
    QVERIFY(rateCounties >= 10);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM (SELECT DISTINCT state_code, county_code FROM tuvary_92) c"),
             rateCounties);
    // This counts rows rather than distinct counties: with 12 rate counties there must be 11 rows,
    // so a second T-yield for one county would also fail.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM t_yield"), rateCounties - 1);

    // Producers: county names copied from st_cnty, known agencies, histories of 5 to 14 corn years.
    const int producers = count(db, "SELECT COUNT(*) FROM producer_info");
    QVERIFY(producers >= 15);
    // The inner join drops a producer whose county name differs from st_cnty, which makes the
    // count too small, and a duplicate match makes it too large. The two joins below work the same
    // way for agencies and states.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM producer_info p JOIN st_cnty c ON c.state_code = p.state_code AND "
                       "c.county_code = p.county_code AND c.county_name = p.county_name"),
             producers);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM producer_info p JOIN agency_db a ON a.agency_cd = p.agency_cd"),
             producers);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM producer_info p JOIN state_abbrev s ON s.state_abbrev = p.state_abbrev"),
             producers);
    // Exactly one tax number appears on more than one producer row, so the number alone does not
    // identify a producer. Queries on histories therefore also use the state and county.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM (SELECT ssn_taxid FROM producer_info GROUP BY ssn_taxid "
                       "HAVING COUNT(*) > 1) twice"),
             1);
    // No history row may lack its producer. The state column is called stat_code in farm_info and
    // state_code in producer_info.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM farm_info f WHERE NOT EXISTS (SELECT 1 FROM producer_info p WHERE "
                       "p.ssn_taxid = f.ssn_taxid AND p.state_code = f.stat_code AND p.county_code = f.county_code)"),
             0);
    // Comparing NULL with <> yields NULL, which WHERE discards, so rows without a crop code need
    // their own condition to be caught.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM farm_info WHERE crop_code <> '041' OR crop_code IS NULL"), 0);
    // Lists the histories outside the range, so none may be found: 4 or 15 rows would be reported,
    // 5 and 14 would not.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM (SELECT ssn_taxid FROM farm_info GROUP BY ssn_taxid, stat_code, "
                       "county_code HAVING COUNT(*) < 5 OR COUNT(*) > 14) odd"),
             0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM farm_info WHERE year > ?", {lastYear}), 0);

    // Text with SQL metacharacters arrives as written.
    QCOMPARE(column(db, "SELECT county_name FROM producer_info WHERE state_code = '19' AND county_code = '141'"),
             QVariantList{QStringLiteral("O'Brien")});
    // The pattern avoids writing the apostrophe in the query. A name stored with a doubled or
    // missing apostrophe would still be found, and then fail the comparison.
    QCOMPARE(column(db, "SELECT last_name FROM producer_info WHERE last_name LIKE 'O%Connor'"),
             QVariantList{QStringLiteral("O'Connor")});
    QCOMPARE(column(db, "SELECT company_nm FROM company_db"),
             QVariantList{QStringLiteral("Farmers' Heartland Mutual Insurance Co.")});
    QCOMPARE(column(db, "SELECT agency_nm FROM agency_db WHERE agency_nm LIKE '%&%'"),
             QVariantList{QStringLiteral("Dahl & Sons Insurance Agency")});
}

// The worksheet refuses producers without county rates, with fewer than five
// planted years or fewer than three non-loss years; the demo has each kind.
// Checked here by the facts the refusals rest on, not by rating.
void InitCommandTest::demoProducersCoverEveryOutcome()
{
    InitTarget target(QStringLiteral("sqlite"));
    QCOMPARE(target.init({QStringLiteral("--demo")}).exitCode, 0);
    Connection &db = target.reader();
    // In a county without any rate rows.
    QVERIFY(count(db, "SELECT COUNT(*) FROM producer_info p WHERE NOT EXISTS (SELECT 1 FROM current_nisilage_rate r "
                      "WHERE r.state_code = p.state_code AND r.county_code = p.county_code)")
            >= 1);
    // Fewer than five years with acres planted.
    QVERIFY(count(db, "SELECT COUNT(*) FROM (SELECT ssn_taxid FROM farm_info WHERE acres_plt > 0 "
                      "GROUP BY ssn_taxid, stat_code, county_code HAVING COUNT(*) < 5) few")
            >= 1);
    // Mostly very poor years: at least one producer with seven or more planted
    // years below half of the best planted yield.
    QVERIFY(count(db, "SELECT COUNT(*) FROM (SELECT f.ssn_taxid FROM farm_info f WHERE f.acres_plt > 0 AND "
                      "f.yield * 2 < (SELECT MAX(b.yield) FROM farm_info b WHERE b.ssn_taxid = f.ssn_taxid AND "
                      "b.stat_code = f.stat_code AND b.county_code = f.county_code) "
                      "GROUP BY f.ssn_taxid, f.stat_code, f.county_code HAVING COUNT(*) >= 7) poor")
            >= 1);
    // Losses in the history are paid: indemnity appears only in insured years.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM farm_info WHERE indemnity > 0 AND NOT (liability > 0)"), 0);
    // Shows that the demo has indemnities at all; without any, the check above would hold
    // trivially.
    QVERIFY(count(db, "SELECT COUNT(*) FROM farm_info WHERE indemnity > 0") > 0);
}

// Two separate runs fill two separate files, and their histories and rates are compared row by row
// as text.
void InitCommandTest::demoDataIsTheSameEveryTime()
{
    InitTarget first(QStringLiteral("sqlite"));
    InitTarget second(QStringLiteral("sqlite"));
    QCOMPARE(first.init({QStringLiteral("--demo")}).exitCode, 0);
    QCOMPARE(second.init({QStringLiteral("--demo")}).exitCode, 0);
    // Joining NULL to text gives NULL for the whole row, so the insurance amounts are replaced by
    // the word null, which also keeps them distinct from 0. The colons keep 1 and 23 from reading
    // like 12 and 3, and the sort makes the two lists comparable.
    const QString everyYear = QStringLiteral(
        "SELECT ssn_taxid || stat_code || county_code || year || ':' || COALESCE(liability, 'null') || ':' || "
        "COALESCE(premium, 'null') || ':' || COALESCE(indemnity, 'null') || ':' || acres_plt || ':' || yield "
        "FROM farm_info ORDER BY ssn_taxid, stat_code, county_code, year");
    const QString everyRate = QStringLiteral(
        "SELECT state_code || county_code || year || type_code || r_span || ':' || low_aph || ':' || high_aph || ':' "
        "|| rate FROM current_nisilage_rate ORDER BY state_code, county_code, year, r_span");
    // A failed query gives an empty list, and two empty lists are equal, so the first must be
    // shown to hold rows.
    QVERIFY(!column(first.reader(), everyYear).isEmpty());
    QCOMPARE(column(first.reader(), everyYear), column(second.reader(), everyYear));
    QCOMPARE(column(first.reader(), everyRate), column(second.reader(), everyRate));
}

void InitCommandTest::refusesDatabasesInUse_data()
{
    QTest::addColumn<QString>("backend");
    // The test branches on these words: "schema" gives the real tables with one row, "other table"
    // a single foreign table, and "text" a plain file, which only makes sense for SQLite.
    QTest::addColumn<QString>("setup"); // what the database already holds
    QTest::newRow("sqlite file with the tables") << "sqlite" << "schema";
    QTest::newRow("sqlite file with another table") << "sqlite" << "other table";
    QTest::newRow("sqlite file that is no database") << "sqlite" << "text";
    QTest::newRow("postgresql with the tables") << "postgresql" << "schema";
    QTest::newRow("postgresql with another table") << "postgresql" << "other table";
}

// Whatever the database holds, init must exit with 2, name the database in a single error line,
// print nothing else and leave the contents as they were.
void InitCommandTest::refusesDatabasesInUse()
{
    QFETCH(QString, backend);
    QFETCH(QString, setup);
    QTemporaryDir configHome;
    std::unique_ptr<TestDatabase> db;
    QString sqlitePath;
    if (setup == QLatin1String("text")) {
        sqlitePath = configHome.filePath(QStringLiteral("notes.db"));
        QFile file(sqlitePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("producer list, do not delete\n");
    } else {
        db = std::make_unique<TestDatabase>(backend, setup == QLatin1String("schema"));
        if (!db->isReady())
            return;
        // The single row is a marker: finding just SD afterwards shows that the tables were
        // neither recreated nor filled.
        if (setup == QLatin1String("schema"))
            QVERIFY(db->exec(QStringLiteral("INSERT INTO state_abbrev (state_abbrev) VALUES ('SD')")));
        else
            QVERIFY(db->exec(QStringLiteral("CREATE TABLE notes (body VARCHAR(20))")));
        // The command runs as its own process with its own connection, so it sees these changes
        // only once they are committed.
        QVERIFY(db->connection().commit());
        // The path stays empty for PostgreSQL, which switches off the byte comparisons below.
        if (backend == QLatin1String("sqlite"))
            sqlitePath = db->database();
    }
    const QByteArray before = sqlitePath.isEmpty() ? QByteArray() : fileBytes(sqlitePath);
    const QString database = db ? db->database() : sqlitePath;

    const QStringList connection = connectionOptions(db ? db->dbms() : QStringLiteral("SQLite"), database,
                                                     db ? db->dbParm() : QString());
    const CliRun run = runCli(QStringList{QStringLiteral("init"), QStringLiteral("--demo")} + connection,
                              configHome.path());

    // A database in use is refused with 2, the status also used for bad arguments; a failed
    // connection or a failed write gives 1.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errLines.size(), 1);
    QVERIFY2(run.errLines.first().contains(database), qPrintable(run.errLines.first()));
    QVERIFY(run.out.isEmpty());
    if (!sqlitePath.isEmpty())
        QCOMPARE(fileBytes(sqlitePath), before);
    if (db) {
        QVERIFY(db->connection().commit()); // a fresh snapshot
        if (setup == QLatin1String("schema")) {
            QCOMPARE(sortedTables(db->connection()), nineTables());
            QCOMPARE(column(db->connection(), "SELECT state_abbrev FROM state_abbrev"),
                     QVariantList{QStringLiteral("SD")});
            // A demo fill would have put 3231 rows here, so 0 shows that --demo had no effect.
            QCOMPARE(count(db->connection(), "SELECT COUNT(*) FROM st_cnty"), 0);
        } else {
            QCOMPARE(sortedTables(db->connection()), QStringList{QStringLiteral("notes")});
        }
    }
}

void InitCommandTest::acceptsAnEmptySqliteFile()
{
    InitTarget target(QStringLiteral("sqlite"));
    {
        // Opening for writing creates a file of zero bytes, which SQLite treats as an empty
        // database. The inner block closes it before init starts.
        QFile file(target.database());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(target.init().exitCode, 0);
    QCOMPARE(sortedTables(target.reader()), nineTables());
}

void InitCommandTest::readmeLineWorksWithoutConfiguration()
{
    // As the README shows it, in a home without any configuration file.
    QTemporaryDir home;
    // The command line names no DBMS, yet the result is opened below as SQLite, so this also
    // checks the default used when there is no configuration.
    const QString path = home.filePath(QStringLiteral("new.db"));
    const CliRun run = runCli({QStringLiteral("init"), QStringLiteral("--database"), path, QStringLiteral("--demo")},
                              home.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.errLines.isEmpty());
    Connection reader;
    reader.DBMS = QStringLiteral("SQLite");
    reader.Database = path;
    QCOMPARE(reader.connect(), 0);
    QCOMPARE(sortedTables(reader), nineTables());
    // The file keeps the journal mode chosen when it was made; opening it later never changes it.
    QCOMPARE(column(reader, "PRAGMA journal_mode"), QVariantList{QStringLiteral("wal")});
}

void InitCommandTest::badInputIsOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named"); // what the message must name

    QTest::newRow("unknown DBMS") << QStringList{"--dbms", "Oracle", "--database", "tuvary"} << 2 << "Oracle";
    // Without the configuration file every command names it, with the status of a failed connection.
    QTest::newRow("no configuration file") << QStringList{} << 1 << "tuvary/tuvary.ini";
    QTest::newRow("no SQLite file named") << QStringList{"--dbms", "SQLite"} << 1 << "--database";
    QTest::newRow("folder that does not exist")
        << QStringList{"--dbms", "SQLite", "--database", "/nonexistent/folder/tuvary.db"} << 1
        << "/nonexistent/folder/tuvary.db";
    // The loopback address is used with a port where nothing is expected to answer, and the
    // timeout limits the wait to about two seconds.
    QTest::newRow("no server listening")
        << QStringList{"--dbms", "PostgreSQL", "--database", "tuvary", "--dbparm",
                       "host=127.0.0.1;port=1;connect_timeout=2"}
        << 1 << "database tuvary";
    // A shortened option must be rejected rather than completed to --demo. In the next row the
    // word without its dashes must not be taken for the option either.
    QTest::newRow("unknown option") << QStringList{"--dbms", "SQLite", "--database", "x.db", "--dem"} << 2 << "dem";
    QTest::newRow("stray argument") << QStringList{"--dbms", "SQLite", "--database", "x.db", "demo"} << 2 << "demo";
}

// Each row must give the expected status and exactly one error line, which begins with the
// program's name and mentions the faulty item in any letter case.
void InitCommandTest::badInputIsOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, named);
    QTemporaryDir dir;
    // Relative file names land in the empty folder, which must stay empty.
    const CliRun run = runCli(QStringList{QStringLiteral("init")} + arguments, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.errLines.size(), 1);
    QVERIFY2(run.errLines.first().startsWith(QLatin1String("tuvary-cli: ")), qPrintable(run.errLines.first()));
    QVERIFY2(run.errLines.first().contains(named, Qt::CaseInsensitive), qPrintable(run.errLines.first()));
    QVERIFY(run.out.isEmpty());
    // Neither a database such as x.db nor a configuration file may have been created by a run that
    // failed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void InitCommandTest::connectionFromTheConfigurationFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("createdFile");
    QTest::newRow("all from the file") << QStringList{} << "configured.db";
    // The folder is not known when the rows are built, so @ holds its place until the test
    // replaces it with the real path.
    QTest::newRow("option overrides the file") << QStringList{"--database", "@/given.db"} << "given.db";
}

void InitCommandTest::connectionFromTheConfigurationFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, createdFile);
    QTemporaryDir dir;
    // Opening a file for writing does not create its folder, so the folder must be made first.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("tuvary")));
    QFile configuration(dir.filePath(QStringLiteral("tuvary/tuvary.ini")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(QStringLiteral("[Database]\nDBMS=SQLite\nDatabase=%1\nDbParm=\n")
                            .arg(dir.filePath(QStringLiteral("configured.db")))
                            .toUtf8());
    // Closing writes out the buffered text; the command would otherwise risk reading an incomplete
    // file.
    configuration.close();
    for (QString &argument : arguments)
        argument.replace(QLatin1Char('@'), dir.path());

    const CliRun run = runCli(QStringList{QStringLiteral("init")} + arguments, dir.path());
    QCOMPARE(run.exitCode, 0);
    // The pattern matches only names ending in .db, so SQLite's side files such as those ending in
    // -wal are not counted. In the override row the list also shows that configured.db was not
    // created.
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.db")}, QDir::Files);
    QCOMPARE(files, QStringList{createdFile});
    Connection created;
    created.DBMS = QStringLiteral("SQLite");
    created.Database = dir.filePath(createdFile);
    QCOMPARE(created.connect(), 0);
    QCOMPARE(sortedTables(created), nineTables());
}

void InitCommandTest::fullDiskRemovesTheNewFile()
{
    // Room for the empty tables (about 100 KB) but not for the demo data.
    InitTarget target(QStringLiteral("sqlite"));
    // The limit is 153600 bytes, between the size of the empty tables and that of the filled
    // database.
    const CliRun run = target.init({QStringLiteral("--demo")}, 150 * 1024);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errLines.size(), 1);
    // The tables and the demo rows are written at one commit, so the disk may run out at either.
    QVERIFY2(run.errLines.first().contains(QLatin1String("tuvary.db")), qPrintable(run.errLines.first()));
    QVERIFY2(run.errLines.first().contains(QLatin1String("left as it was")), qPrintable(run.errLines.first()));
    // The whole folder must be empty, side files included. The reader is not used here, as opening
    // the database could create the file again.
    QCOMPARE(QDir(target.configHome()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void InitCommandTest::failedFillRemovesTheTables()
{
    InitTarget target(QStringLiteral("postgresql"));
    if (!target.isReady())
        return;
    // The server itself refuses one of the demo rows: once producer_info is
    // created, a rule against apostrophes in last names joins it.
    Connection &db = target.reader();
    QSqlQuery query(db.database());
    // to_regclass gives NULL until producer_info exists, so earlier tables pass untouched. The
    // second condition keeps later CREATE TABLE commands from adding the same constraint twice. In
    // the check, '''' is one apostrophe and position gives 0 when it is absent; for O'Connor it
    // gives 2, so that row is refused.
    QVERIFY2(query.exec(QStringLiteral(
                 "CREATE FUNCTION refuse_apostrophes() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "IF to_regclass('public.producer_info') IS NOT NULL AND NOT EXISTS "
                 "(SELECT 1 FROM pg_constraint WHERE conname = 'no_apostrophes') THEN "
                 "ALTER TABLE producer_info ADD CONSTRAINT no_apostrophes CHECK (position('''' IN last_name) = 0); "
                 "END IF; END $$")),
             qPrintable(query.lastError().text()));
    // The trigger fires at the end of a command, when the new table can already be altered. The
    // tag limits it to CREATE TABLE, so the ALTER TABLE inside the function does not set it off
    // again.
    QVERIFY2(query.exec(QStringLiteral("CREATE EVENT TRIGGER refuse_apostrophes ON ddl_command_end "
                                       "WHEN TAG IN ('CREATE TABLE') EXECUTE FUNCTION refuse_apostrophes()")),
             qPrintable(query.lastError().text()));
    // The command's own session sees the function and the trigger only after this commit.
    QVERIFY(db.commit());

    const CliRun run = target.init({QStringLiteral("--demo")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errLines.size(), 1);
    // Naming the constraint shows that the run failed on the refused demo row and not for some
    // other reason.
    QVERIFY2(run.errLines.first().contains(QLatin1String("no_apostrophes")), qPrintable(run.errLines.first()));
    QVERIFY2(run.errLines.first().contains(QLatin1String("left as it was")), qPrintable(run.errLines.first()));
    QVERIFY(db.commit());
    // Only tables are listed, so the function and trigger made above do not count; none of init's
    // tables may remain.
    QCOMPARE(sortedTables(db), QStringList());
}

// Provides a main without a graphical application, so the tests run where there is no display. The
// moc output is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(InitCommandTest)
#include "tst_InitCommand.moc"
