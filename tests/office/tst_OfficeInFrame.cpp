// The office windows as the frame opens them: the first-run company window on
// an empty company table, the company and agency sheets from the Company
// menu with their own menus' commands, and the rate loader from File.
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "reference/DbfWriter.h"
#include "data/Globals.h"
#include "office/OfficeWindows.h"
#include "reference/RateFile.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "office/dw_company_info.h"
#include "office/w_agency_info.h"
#include "office/w_comp_info.h"
#include "office/w_comp_info_org.h"
#include "office/w_currates.h"
#include "app/w_mdi_main.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// Runs the main frame with its real menus and windows over an SQLite database. Each test fills the
// tables first, then builds the frame, triggers menu commands or clicks, and checks the stored
// rows, the window that opened and the messages. Whether the company table has a row decides what
// the frame does on opening: with none, the first-run window appears. The program's data folder is
// redirected once, in initTestCase, before a test reads or writes a rate file.
class OfficeInFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstRunWindowOverFrame();
    void companyMenuOpensSheets();
    void loadNewRatesFromFrame();

private:
    // Lives as long as the test object, so the folder and the rate file in it last through all
    // tests and are removed with it.
    QTemporaryDir m_home;
};

namespace {

// Gives the first column of the first row. A failed query and an empty result both read "(none)",
// so neither can match an expected value.
QString storedText(Connection &observer, const QString &query)
{
    QSqlQuery read(observer.database());
    if (!read.exec(query) || !read.next())
        return QStringLiteral("(none)");
    return read.value(0).toString();
}

// Ten values in the order of the table's columns, since the INSERT that uses them names none. The
// same list is appended to the DBF file, so its fields must follow that order too.
QStringList rate(int year)
{
    return {"46", "017", QString::number(year), "026", "003", "0.75", "R01", "0", "8.999", "0.050"};
}

} // namespace

void OfficeInFrameTest::initTestCase()
{
    // The program folder lives in a home of the test's own.
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
    // Checks that the redirection took effect before anything is written, as the rate file would
    // otherwise land in the user's own data folder.
    QVERIFY(RateFile::defaultPath().startsWith(m_home.path()));
    QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("tuvary"))));
    registerOfficeWindows();
}

void OfficeInFrameTest::firstRunWindowOverFrame()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    RecordingMessages messages;
    w_mdi_main frame(db.connection());
    frame.show();
    QPointer<w_comp_info_org> entry;
    // The window opens from the event loop, so the search is repeated until it succeeds. The
    // QPointer turns null by itself once the window is deleted, which is what the end of the test
    // waits for.
    QTRY_VERIFY((entry = frame.findChild<w_comp_info_org *>()));
    QVERIFY(entry->isWindow());
    QVERIFY(entry->isVisible());
    QVERIFY(!entry->isModal());
    DataViewBuffer &buffer = entry->form()->buffer();
    QCOMPARE(buffer.rowcount(), 1L);
    QCOMPARE(buffer.getcolumnname(), QStringLiteral("company_nm"));

    QVERIFY(buffer.setitem(1, "company_nm", QStringLiteral("Acme Mutual")));
    QTest::mouseClick(entry->saveButton(), Qt::LeftButton);
    // Saved, the window closes and the frame lets it go.
    QTRY_VERIFY(entry.isNull());
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(storedText(db.connection(), QStringLiteral("SELECT company_nm FROM company_db")),
             QStringLiteral("Acme Mutual"));
}

void OfficeInFrameTest::companyMenuOpensSheets()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // With a company stored, the first-run window must stay away; the check comes after
    // processEvents, when a queued opening would have happened.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO company_db (company_nm, company_cd) VALUES ('Acme Mutual', 'AM1')")));
    QVERIFY(db.connection().commit());
    RecordingMessages messages;
    w_mdi_main frame(db.connection());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCoreApplication::processEvents();
    QVERIFY(!frame.findChild<w_comp_info_org *>());

    frame.mainMenuItem(QStringLiteral("m_entercompanyinformation"))->trigger();
    auto *company = qobject_cast<w_comp_info *>(frame.activeSheet());
    QVERIFY(company);
    QCOMPARE(frame.shownMenu()->name(), QStringLiteral("m_company_sheet"));
    QVERIFY(company->form()->buffer().setitem(1, "city_nm", QStringLiteral("Pierre")));
    // The command comes from the menu the active sheet brought with it, and it works through a
    // posted event, so the row is read after processEvents.
    frame.shownMenu()->item(QStringLiteral("m_savechanges"))->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(storedText(db.connection(), QStringLiteral("SELECT city_nm FROM company_db")), QStringLiteral("Pierre"));

    frame.mainMenuItem(QStringLiteral("m_enteragencyinformation"))->trigger();
    auto *agencies = qobject_cast<w_agency_info *>(frame.activeSheet());
    QVERIFY(agencies);
    QCOMPARE(frame.shownMenu()->name(), QStringLiteral("m_agency_sheet"));
    frame.shownMenu()->item(QStringLiteral("m_insert"))->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(agencies->buffer().rowcount(), 1L);
    QVERIFY(agencies->buffer().setitem(1, "agency_cd", QStringLiteral("P1")));
    frame.shownMenu()->item(QStringLiteral("m_save"))->trigger();
    QCoreApplication::processEvents();
    // Only agency_cd was set on the new row. The company code AM1 found beside it comes from the
    // company stored at the start.
    QCOMPARE(storedText(db.connection(), QStringLiteral("SELECT company_cd FROM agency_db WHERE agency_cd = 'P1'")),
             QStringLiteral("AM1"));
    QVERIFY(messages.shown.isEmpty());
}

void OfficeInFrameTest::loadNewRatesFromFrame()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(db.exec(QStringLiteral("INSERT INTO company_db (company_nm) VALUES ('Acme Mutual')")));
    for (int year : {1997, 1998, 1999})
        QVERIFY(db.exec(QStringLiteral("INSERT INTO current_nisilage_rate VALUES ('%1')")
                            .arg(rate(year).join(QStringLiteral("', '")))));
    QVERIFY(db.connection().commit());
    // Written to the default path and closed before the frame opens, so the loader finds a
    // complete file.
    DbfWriter file;
    QVERIFY2(file.create(RateFile::defaultPath(), RateFile::fields()), qPrintable(file.error()));
    QVERIFY(file.append(rate(2000)));
    QVERIFY(file.close());

    RecordingMessages messages;
    w_mdi_main frame(db.connection());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QAction *m_loadnewrates1 = frame.mainMenuItem(QStringLiteral("m_loadnewrates1"));
    QVERIFY(m_loadnewrates1->isEnabled());
    m_loadnewrates1->trigger();
    // Found right after the trigger, without waiting: the command creates the loader at once,
    // while the load itself goes on in the event loop.
    QPointer<w_currates> loader = frame.findChild<w_currates *>();
    QVERIFY(loader);
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Updated Rates"));
    QTRY_VERIFY(loader.isNull());
    QVERIFY(!m_loadnewrates1->isEnabled());
    QCOMPARE(frame.statusLine()->currentMessage(), QStringLiteral("Ready"));
    // The table held 1997 to 1999 and the file brings 2000. The oldest year goes out, which leaves
    // 1998 to 2000.
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>(1998));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>(2000));
}

QTEST_MAIN(OfficeInFrameTest)
#include "tst_OfficeInFrame.moc"
