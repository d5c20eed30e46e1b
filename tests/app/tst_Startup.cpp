/*
 * Starts the program from small configuration files and checks both ways a start can end: one
 * stop-sign message box and no frame, or an open frame and no message. A test that starts it sets
 * up a RecordingMessages to collect the boxes, builds an Application on the path of a
 * configuration, calls open() and looks at what was shown. The configurations share one folder and
 * one file name, so writing one replaces the one before. Databases that a test fills itself come
 * from TestDatabase, and its rows must be committed before open(), because the program reads them
 * over a connection of its own.
 */
#include "app/Application.h"
#include "data/Globals.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "app/w_mdi_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots in the order they are declared and calls a slot named with _data
// first, to make the rows for its namesake. Helpers stay in the plain private section, where they
// are not run as tests.
class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void failureTextLayout();
    void connectFailures_data();
    void connectFailures();
    void missingTablesEndTheProgram();
    void opensTheFrame_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void opensTheFrame();
    void normalEndTakesBackWhatNoSaveAsked_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void normalEndTakesBackWhatNoSaveAsked();
    void filesThatAreNoDatabaseStayUnchanged_data();
    void filesThatAreNoDatabaseStayUnchanged();

private:
    QString writeConfiguration(const QString &text);
    // Lives as long as the test object, so the folder and the configuration in it go away after
    // the last test.
    QTemporaryDir m_dir;
};

// Returns the path, or a null string when the file cannot be opened. Truncating keeps the tail of
// a longer earlier configuration out of a shorter one, and the file is flushed and closed on
// return, before a caller starts the program on it.
QString StartupTest::writeConfiguration(const QString &text)
{
    const QString path = m_dir.filePath(QStringLiteral("tuvary.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(text.toUtf8());
    return path;
}

void StartupTest::failureTextLayout()
{
    // Two spaces after the first sentence; the code runs straight into the next label.
    QCOMPARE(Application::connectFailureText(QStringLiteral("14"), QStringLiteral("unable to open database file")),
             QStringLiteral("Unable to connect to the database.  DB Error Code: 14DB Error Message: unable to open "
                            "database file"));
}

void StartupTest::connectFailures_data()
{
    QTest::addColumn<QString>("configuration"); // empty: no file at all
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("secret");        // must never be shown

    QTest::newRow("no configuration file")
        << QString() << "Unable to connect to the database.  DB Error Code: -1DB Error Message: The configuration file "
        << QString();
    // The file is there and readable but has no [Database] section, and the message must begin
    // just as it does for a missing file.
    QTest::newRow("no database section")
        << "[Other]\nDBMS=SQLite\n"
        << "Unable to connect to the database.  DB Error Code: -1DB Error Message: The configuration file " << QString();
    QTest::newRow("unknown interface")
        << "[Database]\nDBMS=Informix\nDatabase=x\n"
        << "Unable to connect to the database.  DB Error Code: -1DB Error Message: The DBMS setting \"Informix\""
        << QString();
    // The folder does not exist either, so SQLite has nowhere to make the file and reports its
    // code 14, "unable to open database file".
    QTest::newRow("sqlite file missing")
        << "[Database]\nDBMS=SQLite\nDatabase=/nonexistent/tuvary.db\nDbParm=\n"
        << "Unable to connect to the database.  DB Error Code: 14DB Error Message: " << QString();
    // The expected text stops before the code, so the row does not depend on which one comes back.
    // connect_timeout keeps libpq from waiting longer than about two seconds.
    QTest::newRow("server unreachable")
        << "[Database]\nDBMS=PostgreSQL\nDatabase=tuvary\nDbParm=host=127.0.0.1;port=1;password=sekrit42;"
           "connect_timeout=2\n"
        << "Unable to connect to the database.  DB Error Code: " << "sekrit42";
    // libpq separates its options by spaces, so "tail" is read as a word without a value. Checking
    // for that word catches a message that quotes the piece libpq stumbled on.
    QTest::newRow("connect options libpq cannot read")
        << "[Database]\nDBMS=PostgreSQL\nDatabase=tuvary\nDbParm=host=127.0.0.1;password=s3cret tail\n"
        << "Unable to connect to the database.  DB Error Code: -1DB Error Message: The DbParm setting cannot be "
           "read"
        << "tail";
}

void StartupTest::connectFailures()
{
    QFETCH(QString, configuration);
    QFETCH(QString, expectedStart);
    QFETCH(QString, secret);
    // absent.ini is a name no test writes; tuvary.ini could still be there from an earlier row.
    const QString path = configuration.isEmpty() ? m_dir.filePath(QStringLiteral("absent.ini"))
                                                 : writeConfiguration(configuration);
    // Declared before the program object, so it is destroyed after it and outlives whatever the
    // program still does while it ends.
    RecordingMessages messages;
    Application tuvary(path);
    QVERIFY(!tuvary.open());
    QVERIFY(!tuvary.frame());
    QCOMPARE(messages.shown.size(), 1);
    const Messages::Message &box = messages.shown.first();
    QCOMPARE(box.title, QStringLiteral("Database Connect"));
    QCOMPARE(box.icon, Messages::Icon::StopSign);
    QCOMPARE(box.buttons, Messages::Buttons::Ok);
    QCOMPARE(box.defaultButton, 1);
    QVERIFY2(box.text.startsWith(expectedStart), qPrintable(box.text));
    // section() with index 1 takes what follows the label, so a box that ends right after "DB
    // Error Message: " fails here.
    QVERIFY2(!box.text.section(QStringLiteral("DB Error Message: "), 1).trimmed().isEmpty(),
             "the database's own text follows the label");
    // A string always contains the empty string, so the rows without a secret have to be left out.
    if (!secret.isEmpty())
        QVERIFY2(!box.text.contains(secret), "DbParm must never be shown");
    QVERIFY(!QFile::exists(QStringLiteral("/nonexistent/tuvary.db")));
}

// The database gets one of the program's tables, and the message must name the eight others in one
// fixed order.
void StartupTest::missingTablesEndTheProgram()
{
    TestDatabase db(QStringLiteral("sqlite"), false);
    QVERIFY(db.isReady());
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE farm_info (year INTEGER)")));
    QVERIFY(db.connection().commit());
    const QString path = writeConfiguration(
        QStringLiteral("[Database]\nDBMS=SQLite\nDatabase=%1\nDbParm=\n").arg(db.database()));
    RecordingMessages messages;
    Application tuvary(path);
    QVERIFY(!tuvary.open());
    QVERIFY(!tuvary.frame());
    QCOMPARE(messages.shown.size(), 1);
    const QString text = messages.shown.first().text;
    QVERIFY2(text.contains(QLatin1String("producer_info, current_nisilage_rate, tuvary_92, t_yield, st_cnty, "
                                         "state_abbrev, agency_db, company_db")),
             qPrintable(text));
    // farm_info has just a year column here and still goes unreported: the check asks whether the
    // table exists, not what columns it has.
    QVERIFY(!text.contains(QLatin1String("farm_info")));
    QCOMPARE(messages.shown.first().icon, Messages::Icon::StopSign);
}

void StartupTest::opensTheFrame()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // Two rates with a gap between their years: the smallest and the largest, 1997 and 1999, must
    // turn up in gl_min_db_year and gl_max_db_year below.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                   "practice_code, coverage, r_span, rate) VALUES ('46', '017', 1997, '026', '003', "
                                   "0.75, 'R05', 0.04), ('46', '017', 1999, '026', '003', 0.75, 'R05', 0.05)")));
    QVERIFY(db.connection().commit());
    // The section and key names are written in other letter cases than in the other tests, so this
    // start also shows that case does not matter in them.
    const QString path = writeConfiguration(QStringLiteral("[database]\ndbms=%1\nDATABASE=%2\nDbParm=%3\n")
                                                .arg(db.dbms(), db.database(), db.dbParm()));
    RecordingMessages messages;
    Application tuvary(path);
    QVERIFY(tuvary.open());
    // first() must not be called on an empty list, hence the second look at isEmpty().
    QVERIFY2(messages.shown.isEmpty(), messages.shown.isEmpty() ? "" : qPrintable(messages.shown.first().text));
    QVERIFY(tuvary.frame());
    QCOMPARE(tuvary.frame()->windowTitle(), QStringLiteral("Tuvary Program"));
    QVERIFY(tuvary.frame()->statusBar()->isVisible());
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>(1997));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>(1999));
    // Null means that no override cursor is left in place once the frame is open.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    tuvary.close();
}

// Inserts a row over the program's own connection, closes the program without a commit and counts
// from outside: the row must be gone.
void StartupTest::normalEndTakesBackWhatNoSaveAsked()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    const QString path = writeConfiguration(QStringLiteral("[Database]\nDBMS=%1\nDatabase=%2\nDbParm=%3\n")
                                                .arg(db.dbms(), db.database(), db.dbParm()));
    {
        // The inner block ends the program object before the count, so nothing it does on the way
        // out can escape the check.
        RecordingMessages messages;
        Application tuvary(path);
        QVERIFY(tuvary.open());
        QVERIFY(tuvary.sqlca().beginWrite());
        QSqlQuery insert(tuvary.sqlca().database());
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO state_abbrev (state_abbrev) VALUES ('SD')")));
        tuvary.close();
        QVERIFY(messages.shown.isEmpty());
        // On SQLite the write lock is gone with the transaction.
        QVERIFY(!tuvary.sqlca().isWriting() || backend == QLatin1String("postgresql"));
    }
    QVERIFY(db.connection().commit()); // a fresh transaction sees what others committed
    QSqlQuery count(db.connection().database());
    QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM state_abbrev")) && count.next());
    QCOMPARE(count.value(0).toInt(), 0);
}

void StartupTest::filesThatAreNoDatabaseStayUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expectedStart");
    // SQLite finds no header of its own in these bytes and answers with code 26.
    QTest::newRow("random bytes") << QByteArray(8192, '\x5a')
                                  << "Unable to connect to the database.  DB Error Code: 26DB Error Message: file is "
                                     "not a database";
    // SQLite takes a file of zero bytes for a new, empty database, so connecting works and it is
    // the check for tables that ends the start.
    QTest::newRow("empty file") << QByteArray() << "The database lacks these tables: producer_info";
}

void StartupTest::filesThatAreNoDatabaseStayUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expectedStart);
    // A folder apart from the configuration's, so that the listing at the end shows the database
    // file and whatever was left beside it.
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("other.db"));
    {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString path = writeConfiguration(QStringLiteral("[Database]\nDBMS=SQLite\nDatabase=%1\n").arg(database));
    RecordingMessages messages;
    {
        // The program is gone before the file is read back, so a write made while closing would
        // show as well.
        Application tuvary(path);
        QVERIFY(!tuvary.open());
    }
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.startsWith(expectedStart), qPrintable(messages.shown.first().text));
    QFile file(database);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("other.db")});
}

// Makes a QApplication, which the frame needs as a widget. The class is defined in this source
// file, so its moc output has to be included after it.
QTEST_MAIN(StartupTest)
#include "tst_Startup.moc"
