// init in process: a new database gets its tables (and the demo data with
// the files beside it), anything else is refused or fails and is left as it
// was found.
#include "TestDatabase.h"
#include "core/Clock.h"
#include "data/Connection.h"
#include "services/DatabaseInit.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Settings only; nothing is opened here. The caller may still change them before handing the
// connection over.
std::unique_ptr<Connection> sqliteSettings(const QString &path)
{
    auto connection = std::make_unique<Connection>();
    connection->DBMS = QStringLiteral("SQLite");
    connection->Database = path;
    return connection;
}

// Opens its own connection, so it counts what is really in the file. It returns -1 if connecting
// or counting fails, which cannot be taken for the 0 of an empty table.
int producers(const QString &path)
{
    Connection connection;
    connection.DBMS = QStringLiteral("SQLite");
    connection.Database = path;
    if (connection.connect() != 0)
        return -1;
    QSqlQuery query(connection.database());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM producer_info")) && query.next() ? query.value(0).toInt()
                                                                                            : -1;
}

} // namespace

// Runs DatabaseInit on new files, on targets it must not touch and on a PostgreSQL database
// already in use, then checks the outcome together with what lies on disk.
class DatabaseInitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test function and data row, even a failed one, so a day set by
    // one test does not carry over to the next.
    void cleanup() { Clock::setToday(QDate()); }
    void newSqliteFileWithTheDemo();
    void refusedAndLeftAsItWas_data();
    void refusedAndLeftAsItWas();
    void postgresDatabaseWithTables();

private:
    // A member and not a local, because the environment variable set in initTestCase points to
    // this folder for the whole run.
    QTemporaryDir m_home;
};

// Called once before the first test, so that the variable is set before anything asks for the data
// folder and the tests stay out of the user's own.
void DatabaseInitTest::initTestCase()
{
    // The demo rate file goes into the program folder under here.
    qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
}

void DatabaseInitTest::newSqliteFileWithTheDemo()
{
    // The demo's years follow from the day: in March 2026 they are the three years before, 2023 to
    // 2025. Without a fixed day the checks would fail a year later.
    Clock::setToday(QDate(2026, 3, 2));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    const DatabaseInit::Outcome outcome = DatabaseInit::run(sqliteSettings(path), true);
    QVERIFY2(!outcome.failure.failed(), qPrintable(outcome.failure.message));
    QCOMPARE(outcome.database, path);
    QCOMPARE(outcome.firstCropYear, 2023);
    QCOMPARE(outcome.lastCropYear, 2025);
    QCOMPARE(producers(path), 20);
    QCOMPARE(outcome.demoHistory, dir.filePath(QStringLiteral("demo-history.csv")));
    QVERIFY(QFile::exists(outcome.demoHistory));
    QCOMPARE(outcome.rateFile.result, DemoRateFile::Outcome::Result::Written);
    // Under m_home and not beside the database, unlike the history file.
    QCOMPARE(outcome.rateFile.path, m_home.filePath(QStringLiteral("tuvary/currates.dbf")));
    QVERIFY(QFile::exists(outcome.rateFile.path));

    // A second demo database keeps the files that are there.
    const QString second = dir.filePath(QStringLiteral("second.db"));
    // The same folder and the same data folder as before, so both demo files already exist.
    const DatabaseInit::Outcome again = DatabaseInit::run(sqliteSettings(second), true);
    QVERIFY2(!again.failure.failed(), qPrintable(again.failure.message));
    // An empty path means that no history file was written this time.
    QCOMPARE(again.demoHistory, QString());
    QCOMPARE(again.rateFile.result, DemoRateFile::Outcome::Result::Kept);

    // Without the demo: the tables only.
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    const DatabaseInit::Outcome empty = DatabaseInit::run(sqliteSettings(plain), false);
    QVERIFY2(!empty.failure.failed(), qPrintable(empty.failure.message));
    QCOMPARE(producers(plain), 0);
    // Zero stands for no crop years, as no demo data was asked for.
    QCOMPARE(empty.firstCropYear, 0);
}

void DatabaseInitTest::refusedAndLeftAsItWas_data()
{
    QTest::addColumn<QString>("dbms");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // Stored as an int because the column is one; the test converts the outcome's kind the same
    // way.
    const int refused = int(Failure::Kind::Refused);
    QTest::newRow("file with content") << "SQLite" << "old.db" << QByteArray("not a database") << refused
                                       << "already exists and is not empty";
    QTest::newRow("folder") << "SQLite" << "folder" << QByteArray() << refused << "is a folder";
    QTest::newRow("no file named") << "SQLite" << "" << QByteArray() << refused << "no database file given";
    QTest::newRow("unknown DBMS") << "Oracle" << "x.db" << QByteArray() << refused << "unknown DBMS \"Oracle\"";
    QTest::newRow("no DBMS") << "" << "x.db" << QByteArray() << refused << "no DBMS given";
    // The folder "none" is never made, so the file cannot be created. That is a failure of the
    // database and not a refusal, hence the other kind.
    QTest::newRow("missing folder") << "SQLite" << "none/x.db" << QByteArray() << int(Failure::Kind::DatabaseFailed)
                                    << "cannot create the database file";
}

void DatabaseInitTest::refusedAndLeftAsItWas()
{
    QFETCH(QString, dbms);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // An empty name has to stay empty: filePath() would turn it into the temporary folder itself,
    // and the case would test a folder instead of a missing name.
    const QString path = file.isEmpty() ? QString() : dir.filePath(file);
    if (file == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    if (!content.isEmpty()) {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(content);
    }
    // Hidden entries are listed too, so that a leftover file with a leading dot is noticed as
    // well.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    auto connection = sqliteSettings(path);
    connection->DBMS = dbms;
    // Ownership passes to run(), so `connection` must not be used after this.
    const DatabaseInit::Outcome outcome = DatabaseInit::run(std::move(connection), true);
    QCOMPARE(int(outcome.failure.kind), kind);
    QVERIFY2(outcome.failure.message.contains(message), qPrintable(outcome.failure.message));
    // This compares names only, which catches files created or removed; the content of an existing
    // file is compared below.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    if (!content.isEmpty()) {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), content);
    }
}

// The test database comes with its tables, so init must refuse it even though the demo is asked
// for.
void DatabaseInitTest::postgresDatabaseWithTables()
{
    TestDatabase db(QStringLiteral("postgresql"));
    if (!db.isReady())
        return;
    auto connection = std::make_unique<Connection>();
    // Gives the new connection the settings of the test database, so both point to the same one.
    db.configure(*connection);
    const DatabaseInit::Outcome outcome = DatabaseInit::run(std::move(connection), true);
    QCOMPARE(outcome.failure.kind, Failure::Kind::Refused);
    QVERIFY2(outcome.failure.message.contains("already has tables"), qPrintable(outcome.failure.message));
}

QTEST_GUILESS_MAIN(DatabaseInitTest)
#include "tst_DatabaseInit.moc"
