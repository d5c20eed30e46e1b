// The producer selection window: listing, highlighting, opening a worksheet,
// the confirmed delete of a producer with the crop history, the filter line,
// and the frame's Select Producer item.
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewForm.h"
#include "FakeSheetHost.h"
#include "data/Globals.h"
#include "ProducerFixture.h"
#include "producer/ProducerWindows.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "producer/w_newproducer_farm_info.h"
#include "producer/w_producer_farm_info.h"
#include "producer/w_select_producer.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace ProducerFixture;

// Drives a producer selection window inside a fake sheet host, with a Selection built anew in each
// test so that no rows carry over. A test fills the database, opens the window, then acts through
// mouse, keyboard or the window's own commands. Results are read from the window's list, the
// host's record of opened sheets, the gs_ globals and the recorded messages; the delete tests also
// count rows over a second connection, which sees committed data only. Three tests repeat for each
// backend row, the others use SQLite.
class SelectProducerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. It has to come first because the tests later
    // ask the host for windows by name string.
    void initTestCase() { registerProducerWindows(); }
    // Qt Test pairs a _data slot with the test of the same name. The rows feed the backend column
    // that QFETCH reads, so the test body runs once for each backend.
    void retrieveOpensTheCurrentRow_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void retrieveOpensTheCurrentRow();
    void clickHighlightsAndDoubleClickOpens();
    void deleteAsksThenDeletesOnlyThatProducer_data()
    {
        TestDatabase::addBackendColumn();
        TestDatabase::addBackendRows();
    }
    void deleteAsksThenDeletesOnlyThatProducer();
    void failedDeleteKeepsBothTables_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedDeleteKeepsBothTables();
    void emptyListOpensAndDeletesNothing();
    void frameItemFollowsSelectionWindows();
    void filterNarrowsTheList_data();
    void filterNarrowsTheList();
    void listFollowsSavesAndDeletes();
};

namespace {

// Database, host and window for one test. The order of calls is fill(), then open(); tests that
// need extra rows or a trigger put them in between, so the window opens on the finished data.
struct Selection
{
    // Declared before host so that it is destroyed after it: members go in reverse order, and the
    // host was built on this database's connection.
    TestDatabase db;
    std::unique_ptr<FakeSheetHost> host;
    // A plain pointer to the sheet that the host opened; null until open() succeeds. The accessors
    // below dereference it unchecked, so they may be called only after that.
    w_select_producer *window = nullptr;

    explicit Selection(const QString &backend) : db(backend) {}

    // Three producers: Jane Doe, John Smith of Doe Farms, Ann Lee.
    bool fill()
    {
        // The chain stops at the first failure. Three, two and no years of history make five
        // farm_info rows, the figure the delete tests count from. The three producers also sit in
        // three different counties, so a county code can pick out one of them.
        return db.isReady() && addReference(db)
               && addProducer(db, "111223333", ratedCounty, RatingFixture::ratedYears().mid(0, 3), "Jane", "Doe")
               && addProducer(db, "222334444", "017", RatingFixture::ratedYears().mid(0, 2), "John", "Smith",
                              "Doe Farms")
               && addProducer(db, "333456789", unratedCounty, {}, "Ann", "Lee");
    }
    bool open()
    {
        if (!ready(db))
            return false;
        host = std::make_unique<FakeSheetHost>(db.connection());
        // The cast is not checked at run time, so the name string and the class must agree. A null
        // result stays null through the cast and is reported by the return value.
        window = static_cast<w_select_producer *>(host->openSheet("w_select_producer", 4));
        return window != nullptr;
    }
    DataViewBuffer &list() const { return window->list(); }
    long rowOf(const QString &ssn) const
    {
        // Rows count from 1 and the last row is included in the search. The number identifies a
        // producer only while it occurs once; the delete test adds it in a second county and
        // therefore searches by county instead.
        return list().find("ssn_taxid", ssn, 1, list().rowcount());
    }
    QStringList shownSsns() const
    {
        QStringList ssns;
        for (long row = 1; row <= list().rowcount(); ++row)
            ssns << list().getitemstring(row, "ssn_taxid");
        // Sorted so that comparisons don't depend on the order in which the window lists
        // producers. Expected lists must be written in ascending order of the number.
        ssns.sort();
        return ssns;
    }
    QPoint fieldCentre(long row, const QString &field) const
    {
        // The tests click at this point in rowArea(), so the rectangle has to be in that widget's
        // coordinates.
        return window->control()->fieldRect(row, field).center();
    }
};

// Makes the database refuse to delete crop history, so that a delete fails partway. Both triggers
// fire per row: only a producer that has farm_info rows provokes the refusal, which is why the
// failure test deletes Jane Doe with her three years.
bool addDeleteRefusal(TestDatabase &db, const QString &backend)
{
    // In SQLite, ABORT undoes the failing statement alone and leaves the transaction open with its
    // earlier changes. The window must roll back itself, or a later commit would write half a
    // delete.
    if (backend == QLatin1String("sqlite"))
        return db.exec("CREATE TRIGGER keep_history BEFORE DELETE ON farm_info "
                       "BEGIN SELECT RAISE(ABORT, 'crop history is kept'); END");
    // PostgreSQL needs the function before the trigger that names it, so the order of the two
    // statements matters. The dollar quotes let the message keep its single quotes.
    return db.exec("CREATE FUNCTION keep_history() RETURNS trigger LANGUAGE plpgsql AS "
                   "$$ BEGIN RAISE EXCEPTION 'crop history is kept'; END $$")
           && db.exec("CREATE TRIGGER keep_history BEFORE DELETE ON farm_info FOR EACH ROW "
                      "EXECUTE FUNCTION keep_history()");
}

} // namespace

void SelectProducerTest::retrieveOpensTheCurrentRow()
{
    QFETCH(QString, backend);
    Selection s(backend);
    if (!s.db.isReady())
        return;
    QVERIFY(s.fill());
    QVERIFY(s.open());
    QCOMPARE(s.window->windowTitle(), QStringLiteral("Select Producer"));
    QCOMPARE(s.list().rowcount(), 3L);
    QVERIFY(!s.host->selectProducer->isEnabled());

    // The keyboard moves the current row; no highlight is set.
    s.window->control()->setFocus();
    // The list opens with row 1 current, so one Down gives row 2. Current row and highlight are
    // separate states, and ue_retrieve() is expected to follow the current row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(s.list().getrow(), 2L);
    QVERIFY(!s.list().isSelected(2));
    const QString ssn = s.list().getitemstring(2, "ssn_taxid");

    s.window->ue_retrieve();
    QCOMPARE(s.host->opened, QStringList({"w_select_producer@4"})); // it runs after the command
    // The open is queued, so this needs the retrying compare, which runs the event loop until the
    // second entry appears. The globals are read only afterwards.
    QTRY_COMPARE(s.host->opened, QStringList({"w_select_producer@4", "w_producer_farm_info@5"}));
    QCOMPARE(gs_ssn_taxid, ssn);
    QCOMPARE(gs_state_code, southDakota);
    QCOMPARE(gs_county_code, s.list().getitemstring(2, "county_code"));
    QCOMPARE(gs_state_abbrev, QStringLiteral("SD"));
    auto *worksheet = qobject_cast<w_producer_farm_info *>(s.host->sheets.last());
    QVERIFY(worksheet);
    QCOMPARE(worksheet->is_ssn, ssn);
    // The selection window stays open behind it.
    QVERIFY(s.window->isVisible());
}

void SelectProducerTest::clickHighlightsAndDoubleClickOpens()
{
    Selection s(QStringLiteral("sqlite"));
    QVERIFY(s.fill());
    QVERIFY(s.open());
    QWidget *rows = s.window->control()->rowArea();
    QTest::mouseClick(rows, Qt::LeftButton, {}, s.fieldCentre(2, "last_name"));
    QVERIFY(s.list().isSelected(2));
    QCOMPARE(s.list().getrow(), 2L);
    QTest::mouseClick(rows, Qt::LeftButton, {}, s.fieldCentre(1, "first_name"));
    QVERIFY(s.list().isSelected(1));
    QVERIFY(!s.list().isSelected(2));
    // Below the last row: no row stays highlighted.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(20, rows->height() - 5));
    // The click was 5 pixels above the bottom edge of the area, which lies below the rows only as
    // long as three rows don't fill it.
    for (long row = 1; row <= 3; ++row)
        QVERIFY(!s.list().isSelected(row));

    // A double-click's first press makes the row current; the double-click opens it.
    QTest::mouseClick(rows, Qt::LeftButton, {}, s.fieldCentre(3, "last_name"));
    QTest::mouseDClick(rows, Qt::LeftButton, {}, s.fieldCentre(3, "last_name"));
    // Two entries: the selection window itself and the worksheet.
    QTRY_COMPARE(s.host->opened.size(), 2);
    QCOMPARE(gs_ssn_taxid, s.list().getitemstring(3, "ssn_taxid"));

    // Enter on the list opens the current producer too.
    s.host->area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(s.window->parentWidget()));
    // The worksheet just opened has taken over as the active sheet. Keys go to the application's
    // focus widget, so the list must get the focus back before Up moves from row 3 to row 2.
    s.window->control()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Compared without retrying: the worksheet must already be open when the key click returns.
    QCOMPARE(s.host->opened.size(), 3);
    QCOMPARE(gs_ssn_taxid, s.list().getitemstring(2, "ssn_taxid"));
}

void SelectProducerTest::deleteAsksThenDeletesOnlyThatProducer()
{
    QFETCH(QString, backend);
    Selection s(backend);
    if (!s.db.isReady())
        return;
    QVERIFY(s.fill());
    // The same number farms in another county too; that producer stays.
    QVERIFY(addProducer(s.db, "111223333", unratedCounty, RatingFixture::ratedYears().mid(5, 2), "Jane", "Doe"));
    QVERIFY(s.open());
    // Marker values that no producer has. They show later which globals the delete writes: number,
    // state and county change after a confirmed delete, while the abbreviation must still be XX.
    gs_state_abbrev = QStringLiteral("XX");
    gs_ssn_taxid = QStringLiteral("none");
    // Jane Doe's number is now on two rows, but only one producer is in ratedCounty, so the county
    // finds the right one.
    const long row = s.list().find("county_code", ratedCounty, 1, s.list().rowcount());
    QVERIFY(row > 0);
    s.list().setrow(row);

    RecordingMessages messages;
    // Answers are button numbers counted from 1, so 2 is No and 1 is Yes. No is also the expected
    // default button.
    messages.answers = {2};
    s.window->ue_delete();
    QCOMPARE(messages.shown.size(), 1);
    const Messages::Message asked = messages.shown.first();
    QCOMPARE(asked.title, QStringLiteral("Delete"));
    QCOMPARE(asked.buttons, Messages::Buttons::YesNo);
    QCOMPARE(asked.defaultButton, 2);
    QCOMPARE(asked.icon, Messages::Icon::Question);
    for (const char *part : {"Jane Doe", "111223333", "state 46", "county 099", "3 years of crop history"})
        QVERIFY2(asked.text.contains(part), qPrintable(asked.text));
    // Three producers from fill() plus the one added here: answering No has removed nothing.
    QCOMPARE(count(s.db.connection(), "producer_info"), 4L);
    QCOMPARE(gs_ssn_taxid, QStringLiteral("none"));

    messages.answers = {1};
    s.window->ue_delete();
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(s.list().rowcount(), 3L);
    // find() gives 0 when no row matches, so the deleted producer has left the list as well as the
    // table.
    QCOMPARE(s.list().find("county_code", ratedCounty, 1, s.list().rowcount()), 0L);
    QCOMPARE(gs_ssn_taxid, QStringLiteral("111223333"));
    QCOMPARE(gs_state_code, southDakota);
    QCOMPARE(gs_county_code, ratedCounty);
    QCOMPARE(gs_state_abbrev, QStringLiteral("XX"));

    // Committed: another program sees the producer gone with its history only.
    Connection observer;
    s.db.configure(observer);
    QCOMPARE(observer.connect(), 0);
    QCOMPARE(count(observer, "producer_info WHERE ssn_taxid = '111223333'"), 1L);
    QCOMPARE(count(observer, "farm_info WHERE ssn_taxid = '111223333' AND county_code = '099'"), 0L);
    QCOMPARE(count(observer, "farm_info WHERE ssn_taxid = '111223333' AND county_code = '101'"), 2L);
    // Seven history rows before the delete (3 + 2 + 2) less the three of the deleted producer.
    QCOMPARE(count(observer, "farm_info"), 4L);
}

void SelectProducerTest::failedDeleteKeepsBothTables()
{
    QFETCH(QString, backend);
    Selection s(backend);
    if (!s.db.isReady())
        return;
    QVERIFY(s.fill());
    QVERIFY(addDeleteRefusal(s.db, backend));
    QVERIFY(s.open());
    s.list().setrow(s.rowOf("111223333"));

    RecordingMessages messages;
    messages.answers = {1};
    s.window->ue_delete();
    // The first message is the question, the second the error. The error text must carry the
    // database's own reason, here the trigger's message.
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.last().title, QStringLiteral("Database Error"));
    QVERIFY2(messages.shown.last().text.contains("could not be deleted"), qPrintable(messages.shown.last().text));
    QVERIFY2(messages.shown.last().text.contains("crop history is kept"), qPrintable(messages.shown.last().text));
    QCOMPARE(s.list().rowcount(), 3L);
    QCOMPARE(count(s.db.connection(), "producer_info WHERE ssn_taxid = '111223333'"), 1L);
    QCOMPARE(count(s.db.connection(), "farm_info WHERE ssn_taxid = '111223333'"), 3L);
    // Nothing of the delete waits for a later commit either.
    QVERIFY(s.db.connection().commit());
    Connection observer;
    s.db.configure(observer);
    QCOMPARE(observer.connect(), 0);
    // Had the producer row been deleted and left pending, the commit above would have written it
    // and this count would be 2. History stays at 3 + 2 = 5.
    QCOMPARE(count(observer, "producer_info"), 3L);
    QCOMPARE(count(observer, "farm_info"), 5L);
}

void SelectProducerTest::emptyListOpensAndDeletesNothing()
{
    Selection s(QStringLiteral("sqlite"));
    QVERIFY(s.db.isReady() && addReference(s.db));
    QVERIFY(s.open());
    QCOMPARE(s.list().rowcount(), 0L);
    RecordingMessages messages;
    s.window->ue_retrieve();
    s.window->ue_delete();
    QTest::mouseDClick(s.window->control()->rowArea(), Qt::LeftButton, {}, QPoint(30, 30));
    // Opening is queued, so an unwanted worksheet would not show up at once. The wait gives the
    // event loop time to open one before the count is checked.
    QTest::qWait(20);
    QVERIFY(s.host->opened.size() == 1); // the selection window itself
    QVERIFY(messages.shown.isEmpty());
}

void SelectProducerTest::frameItemFollowsSelectionWindows()
{
    Selection s(QStringLiteral("sqlite"));
    QVERIFY(s.fill());
    QVERIFY(s.open());
    auto *second = s.host->openSheet("w_select_producer", 4);
    QVERIFY(!s.host->selectProducer->isEnabled());
    // Closing either enables the item, although the other is still open.
    QVERIFY(second->close());
    QVERIFY(s.host->selectProducer->isEnabled());
    QVERIFY(s.window->isVisible());
    // The first close already enabled the item. It is disabled by hand so that the second close
    // can be seen to enable it again.
    s.host->selectProducer->setEnabled(false);
    QVERIFY(s.window->close());
    QVERIFY(s.host->selectProducer->isEnabled());
}

void SelectProducerTest::filterNarrowsTheList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // In ascending order, as shownSsns() returns them. For example, 334 occurs in 222334444 and
    // 333456789 but not in 111223333, and DOE matches Jane by last name and John by his company.
    const QString jane = "111223333", john = "222334444", ann = "333456789";
    QTest::newRow("last name, any case") << "DOE" << QStringList{jane, john};
    QTest::newRow("first and last name") << "jane doe" << QStringList{jane};
    QTest::newRow("company") << "farms" << QStringList{john};
    QTest::newRow("part of the number") << "334" << QStringList{john, ann};
    QTest::newRow("county") << "moody" << QStringList{ann};
    QTest::newRow("spaces around") << "  lee " << QStringList{ann};
    QTest::newRow("nobody") << "zz" << QStringList{};
    QTest::newRow("nothing typed") << "" << QStringList{jane, john, ann};
}

void SelectProducerTest::filterNarrowsTheList()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    Selection s(QStringLiteral("sqlite"));
    QVERIFY(s.fill());
    QVERIFY(s.open());
    s.window->filterLine()->setFocus();
    // No producer matches x, so the list empties first. Each data row then has to bring rows back;
    // without this step, the row with nothing typed would pass even if the filter did nothing.
    QTest::keyClicks(s.window->filterLine(), "x");
    QCOMPARE(s.list().rowcount(), 0L);
    s.window->filterLine()->clear();
    QTest::keyClicks(s.window->filterLine(), typed);
    QCOMPARE(s.shownSsns(), shown);
    if (shown.isEmpty())
        return;
    // Enter in the filter line opens the first producer shown.
    const QString first = s.list().getitemstring(1, "ssn_taxid");
    QTest::keyClick(s.window->filterLine(), Qt::Key_Return);
    QCOMPARE(s.host->opened.size(), 2);
    QCOMPARE(gs_ssn_taxid, first);
}

// A producer saved in either worksheet, or deleted in another selection
// window, shows at once in the list left open; the cursor stays on its producer.
void SelectProducerTest::listFollowsSavesAndDeletes()
{
    Selection s(QStringLiteral("sqlite"));
    QVERIFY(s.fill() && s.open());
    RecordingMessages messages;
    const long annRow = s.rowOf("333456789");
    s.list().setrow(annRow);
    // setrow() moves only the cursor; the highlight is set separately so that both can be checked
    // after the list changes.
    s.list().selectrow(annRow, true);

    // A new name saved in Jane Doe's worksheet.
    w_producer_farm_info *jane = s.host->openProducer("111223333", southDakota, ratedCounty);
    // The worksheet finishes loading in the event loop. Typing waits until the suggested_rate text
    // is no longer the plain word Rate.
    QTRY_VERIFY(jane->history().text("suggested_rate") != QLatin1String("Rate"));
    WorksheetDriver::typeInHeader(*jane, "last_name", "Doe-Berg");
    jane->ue_save();
    // The condition in the message guards first(), which must not be called on an empty list; the
    // description may be evaluated even when the check passes.
    QVERIFY2(messages.shown.isEmpty(), messages.shown.isEmpty() ? "" : qPrintable(messages.shown.first().text));
    // Rows are looked up again by number after each change, since a row number taken earlier may
    // now belong to another producer.
    QCOMPARE(s.list().getitemstring(s.rowOf("111223333"), "last_name"), QStringLiteral("Doe-Berg"));
    QCOMPARE(s.list().getitemstring(s.list().getrow(), "ssn_taxid"), QStringLiteral("333456789"));
    QVERIFY(s.list().isSelected(s.rowOf("333456789")));

    // A producer saved in a new-producer worksheet joins the list.
    auto *entry = s.host->adopt(new w_newproducer_farm_info(s.db.connection(), s.host.get()));
    entry->header().setitem(1, "ssn_taxid", QStringLiteral("444556666"));
    entry->header().setitem(1, "state_code", southDakota);
    entry->header().setitem(1, "county_code", QStringLiteral("017"));
    entry->header().setitem(1, "last_name", QStringLiteral("Olson"));
    // Emptied so that the check after the save sees only messages from the save itself.
    messages.shown.clear(); // the state's Reselect County notice
    entry->ue_save();
    QVERIFY2(messages.shown.isEmpty(), messages.shown.isEmpty() ? "" : qPrintable(messages.shown.first().text));
    QCOMPARE(s.shownSsns(), QStringList({"111223333", "222334444", "333456789", "444556666"}));
    QCOMPARE(s.list().getitemstring(s.list().getrow(), "ssn_taxid"), QStringLiteral("333456789"));

    // Deleted in a second selection window, gone from the first.
    auto *other = static_cast<w_select_producer *>(s.host->openSheet("w_select_producer", 4));
    other->list().setrow(other->list().find("ssn_taxid", QStringLiteral("222334444"), 1, other->list().rowcount()));
    // Yes to the question that ue_delete() asks; the recorder is shared by all windows in this
    // test.
    messages.answers = {1};
    other->ue_delete();
    QCOMPARE(s.shownSsns(), QStringList({"111223333", "333456789", "444556666"}));
    QCOMPARE(s.list().getitemstring(s.list().getrow(), "ssn_taxid"), QStringLiteral("333456789"));
    // Four producers less one: the window that did the delete has updated its own list too.
    QCOMPARE(other->list().rowcount(), 3L);
}

QTEST_MAIN(SelectProducerTest)
#include "tst_SelectProducer.moc"
