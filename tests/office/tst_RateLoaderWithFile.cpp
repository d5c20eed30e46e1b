// The rate loader as the frame makes it: the rate file of the program folder
// loaded into the rate table, or a file that cannot be loaded told.
#include "data/Connection.h"
#include "reference/DbfWriter.h"
#include "FakeHost.h"
#include "data/Globals.h"
#include "office/OfficeWindows.h"
#include "reference/RateFile.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "office/w_currates.h"

#include <QDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Runs the rate loader window against a rate file in a temporary program folder and a SQLite rate
// table, then checks the table, the message shown and what the host frame was told. Before each
// test init() removes the file and stores the years 1997 to 1999 afresh, so the tests do not
// depend on their order. Each test shows the loader and waits for its one message while events are
// processed. Where commits or leftover writes matter, a second connection looks at the same
// database from outside.
class RateLoaderWithFileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fileReplacesTheOldestYear();
    void missingFileLeavesTheTable();
    void cancelLeavesTheTable();

private:
    QTemporaryDir m_home;
    // Replaced by init() for each test, so rows changed by one test do not reach the next.
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// Ten values in the order of the table's columns, used for the SQL insert as well as the file
// record; the year alone tells two of them apart.
QStringList rate(int year)
{
    return {"46", "017", QString::number(year), "026", "003", "0.75", "R01", "0", "8.999", "0.050"};
}

QList<int> storedYears(Connection &connection)
{
    QSqlQuery query(connection.database());
    QList<int> years;
    // No expected list holds -1, so a failed query fails the comparison and is not taken for an
    // empty table.
    if (!query.exec(QStringLiteral("SELECT DISTINCT year FROM current_nisilage_rate ORDER BY year")))
        return {-1};
    while (query.next())
        years << query.value(0).toInt();
    return years;
}

} // namespace

void RateLoaderWithFileTest::initTestCase()
{
    // The program folder lives in a home of the test's own.
    QVERIFY(m_home.isValid());
    // Set before the path is first asked for. If the check that follows fails, Qt Test runs no
    // test function, so init() does not remove a rate file outside the temporary home.
    qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
    QVERIFY(RateFile::defaultPath().startsWith(m_home.path()));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("tuvary"))));
}

void RateLoaderWithFileTest::init()
{
    QFile::remove(RateFile::defaultPath());
    m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
    QVERIFY(m_db->isReady());
    // The join supplies the inner quotes and the template the outer pair: VALUES ('46', '017',
    // '1997', ...).
    for (int year : {1997, 1998, 1999})
        QVERIFY(m_db->exec(QStringLiteral("INSERT INTO current_nisilage_rate VALUES ('%1')")
                               .arg(rate(year).join(QStringLiteral("', '")))));
    // Committed so that a rollback of the load comes back to these three years.
    QVERIFY(m_db->connection().commit());
    // The year bounds are globals that outlive a test; after a successful load they stand at 1998
    // and 2000 and must follow the table again.
    QVERIFY(f_yr_calcs(m_db->connection()));
}

void RateLoaderWithFileTest::fileReplacesTheOldestYear()
{
    DbfWriter file;
    QVERIFY2(file.create(RateFile::defaultPath(), RateFile::fields()), qPrintable(file.error()));
    QVERIFY(file.append(rate(2000)));
    QVERIFY(file.close());

    RecordingMessages messages;
    FakeHost host;
    QWidget *loader = makeRateLoader(m_db->connection(), &host, nullptr);
    loader->setAttribute(Qt::WA_DeleteOnClose);
    loader->show();
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Updated Rates"));
    QCOMPARE(host.statusTexts.last(), QStringLiteral("Ready"));
    QVERIFY(!host.loadNewRates().isEnabled());
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>(1998));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>(2000));
    // Committed at once: another program sees the new year.
    Connection other;
    m_db->configure(other);
    QCOMPARE(other.connect(), 0);
    QCOMPARE(storedYears(other), (QList<int>{1998, 1999, 2000}));
}

void RateLoaderWithFileTest::missingFileLeavesTheTable()
{
    RecordingMessages messages;
    FakeHost host;
    QWidget *loader = makeRateLoader(m_db->connection(), &host, nullptr);
    loader->setAttribute(Qt::WA_DeleteOnClose);
    loader->show();
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().icon, Messages::Icon::StopSign);
    QVERIFY2(messages.shown.first().text.contains(RateFile::defaultPath()), qPrintable(messages.shown.first().text));
    QVERIFY(host.loadNewRates().isEnabled());
    QCOMPARE(storedYears(m_db->connection()), (QList<int>{1997, 1998, 1999}));
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>(1997));
}

void RateLoaderWithFileTest::cancelLeavesTheTable()
{
    DbfWriter file;
    QVERIFY2(file.create(RateFile::defaultPath(), RateFile::fields()), qPrintable(file.error()));
    QVERIFY(file.append(rate(2000)));
    QVERIFY(file.close());

    RecordingMessages messages;
    FakeHost host;
    // The factory returns a plain QWidget; the cast gives access to the cancel button.
    auto *loader = qobject_cast<w_currates *>(makeRateLoader(m_db->connection(), &host, nullptr));
    QVERIFY(loader);
    loader->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel once the oldest year is deleted, before the first record goes in.
    connect(host.statusLine(), &QStatusBar::messageChanged, loader, [loader](const QString &text) {
        // mouseClick() delivers the click at once, inside the loader's own status update, so the
        // request is there before the loader goes on.
        if (text == QLatin1String("Please wait, importing new Data..."))
            QTest::mouseClick(loader->cancelButton(), Qt::LeftButton);
    });
    loader->show();
    QTRY_COMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("cancelled")), qPrintable(messages.shown.first().text));
    QVERIFY(host.loadNewRates().isEnabled());
    QCOMPARE(storedYears(m_db->connection()), (QList<int>{1997, 1998, 1999}));
    // Nothing is left pending: another program can write at once.
    QVERIFY(!m_db->connection().isWriting());
    Connection other;
    m_db->configure(other);
    QCOMPARE(other.connect(), 0);
    // SQLite lets one connection write at a time, so this would fail if the cancelled load still
    // held its transaction.
    QVERIFY(other.beginWrite());
    QSqlQuery deletion(other.database());
    QVERIFY(deletion.exec(QStringLiteral("DELETE FROM current_nisilage_rate WHERE year = 1999")));
    QVERIFY(other.commit());
}

QTEST_MAIN(RateLoaderWithFileTest)
#include "tst_RateLoaderWithFile.moc"
