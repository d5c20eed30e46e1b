// Saving a worksheet and closing it: both views in one commit, a failed
// write or commit that keeps everything on screen, and the "Save" question
// wherever the worksheet is closed from.
#include "data/Connection.h"
#include "FakeSheetHost.h"
#include "ProducerFixture.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "producer/w_producer_farm_info.h"

#include <QMdiArea>
#include <QPointer>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>

using namespace ProducerFixture;
using namespace WorksheetDriver;

// The save tests run once per database engine through their backend rows, while the close prompts
// and the emptied history run on sqlite only. Each test works through a Saving object and then
// reads the result back with stored().
class WorksheetSavingTest : public QObject
{
    Q_OBJECT

private slots:
    // The helpers add the "backend" column and its rows, and the test of the same name fetches
    // that column.
    void saveWritesBothViewsAndCommits_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void saveWritesBothViewsAndCommits();
    void deletingEveryRowSavesAnEmptyHistory();
    void failedWriteKeepsEverything_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedWriteKeepsEverything();
    void failedCommitKeepsEverything_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedCommitKeepsEverything();
    void closePrompts_data();
    void closePrompts();
};

namespace {

const QString ssn = QStringLiteral("111223333");

// One open worksheet with everything it runs on. The order of the members matters: they are
// destroyed in reverse, so the host goes before the connection it was given, and the connection
// before the database.
struct Saving
{
    TestDatabase db;
    Connection sqlca;
    std::unique_ptr<FakeSheetHost> host;
    // Not owned here. The window is deleted once it has closed, so tests that close it watch it
    // through a QPointer instead.
    w_producer_farm_info *sheet = nullptr;

    explicit Saving(const QString &backend) : db(backend) {}

    // The worksheet runs on a connection of its own, with `dbParm` when given.
    bool open(const QString &dbParm = QString())
    {
        // Only the years 1990 to 1992 are stored, so a row added later is row 4.
        if (!(db.isReady() && addReference(db)
              && addProducer(db, ssn, ratedCounty, RatingFixture::ratedYears().mid(0, 3), "Jane", "Doe")
              && ready(db)))
            return false;
        // The worksheet gets a connection separate from the one that filled the tables. Settings
        // have to be in place before connect() is called.
        db.configure(sqlca);
        // Only a null string keeps what configure() set. An empty string that is not null would
        // replace it.
        if (!dbParm.isNull())
            sqlca.DbParm = dbParm;
        // connect() reports success as 0, so every other value ends the set-up.
        if (sqlca.connect() != 0)
            return false;
        host = std::make_unique<FakeSheetHost>(sqlca);
        sheet = host->openProducer(ssn, southDakota, ratedCounty);
        // The cursor in the rows: leaving the header writes nothing here.
        sheet->historyControl()->setFocus();
        // The rate line reads "Rate" until a calculation has replaced it, so a different text
        // means that the sheet has finished loading. qWaitFor runs the event loop meanwhile and
        // returns false on a timeout, which then fails open().
        return QTest::qWaitFor([this] { return sheet->history().text("suggested_rate") != QLatin1String("Rate"); });
    }
    // A changed name and a new crop year 1995, all still pending.
    bool edit(int year = 1995)
    {
        // The name is set straight in the buffer, not typed, so no editor holds it back when the
        // save starts.
        if (!sheet->header().setitem(1, "last_name", QStringLiteral("Edited")))
            return false;
        sheet->ue_insertrow();
        // The new row is expected at the end, so the row count is also its number: 4 after the
        // three stored years.
        const long row = sheet->history().rowcount();
        // The values go in as text, the way an operator enters them. Passing 1991 as the year
        // makes a duplicate of a stored row, which the failed-write test needs.
        return sheet->history().setitemFromOperator(row, "year", QString::number(year))
               && sheet->history().setitemFromOperator(row, "liability", "300");
    }
    // True when a failed save has left both buffers as edit() made them. The row statuses matter
    // as much as the values: a row already marked as unmodified would be left out of the next
    // save, and the entry would be lost without notice.
    bool keepsTheEdit() const
    {
        return sheet->header().getitemstatus(1) == DataViewBuffer::RowStatus::DataModified
               && sheet->history().getitemstatus(4) == DataViewBuffer::RowStatus::NewModified
               && sheet->history().rowcount() == 4 && sheet->hasUnsavedChanges();
    }
};

// What another program sees: the last name and the stored years.
QString stored(TestDatabase &db)
{
    // A connection of its own sees only committed work. Asking the worksheet's connection would
    // also show changes that are still pending.
    Connection observer;
    db.configure(observer);
    // Failures come back as text that equals no expected state, so the comparison in the calling
    // test fails and shows the reason.
    if (observer.connect() != 0)
        return QStringLiteral("no connection");
    QSqlQuery query(observer.database());
    if (!query.exec("SELECT last_name FROM producer_info") || !query.next())
        return QStringLiteral("error");
    QString state = query.value(0).toString();
    // Sorting by year makes the result independent of the order of insertion. Doe with three years
    // reads "Doe 1990 1991 1992", and an empty history leaves only the name.
    query.exec("SELECT year FROM farm_info ORDER BY year");
    while (query.next())
        state += QLatin1Char(' ') + query.value(0).toString();
    return state;
}

} // namespace

void WorksheetSavingTest::saveWritesBothViewsAndCommits()
{
    QFETCH(QString, backend);
    Saving s(backend);
    // Without a usable database nothing below can run, so the test ends here.
    if (!s.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(s.open());
    QVERIFY(s.edit());
    s.sheet->ue_save();
    QVERIFY(messages.shown.isEmpty());
    // Both the name and the new year have arrived, which shows that the header and the history
    // were committed together.
    QCOMPARE(stored(s.db), QStringLiteral("Edited 1990 1991 1992 1995"));
    QVERIFY(!s.sheet->hasUnsavedChanges());
    // The inserted row now counts as stored. Had it stayed new, the second save below would try to
    // insert 1995 again.
    QCOMPARE(s.sheet->history().getitemstatus(4), DataViewBuffer::RowStatus::NotModified);
    QCOMPARE(s.host->statusLine()->currentMessage(), QStringLiteral("Saved."));
    // Saving again writes nothing and commits nothing new.
    s.sheet->ue_save();
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(stored(s.db), QStringLiteral("Edited 1990 1991 1992 1995"));
}

void WorksheetSavingTest::deletingEveryRowSavesAnEmptyHistory()
{
    Saving s(QStringLiteral("sqlite"));
    RecordingMessages messages;
    QVERIFY(s.open());
    // The loop relies on every call removing one row. It ends when the history is empty.
    while (s.sheet->history().rowcount() > 0)
        s.sheet->ue_deleterow();
    // No row is left to carry a changed status, so the deletions themselves have to count as
    // unsaved changes.
    QVERIFY(s.sheet->hasUnsavedChanges());
    s.sheet->ue_save();
    QVERIFY(messages.shown.isEmpty());
    // The three years are gone and the producer remains.
    QCOMPARE(stored(s.db), QStringLiteral("Doe"));
    // Recalculating the empty history says so and changes nothing.
    const QString rateLine = s.sheet->history().text("suggested_rate");
    s.sheet->ue_recalc();
    // The save before showed nothing, so the single message belongs to the recalculation.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("No Rows To Calculate"));
    QCOMPARE(s.sheet->history().text("suggested_rate"), rateLine);
}

void WorksheetSavingTest::failedWriteKeepsEverything()
{
    QFETCH(QString, backend);
    Saving s(backend);
    if (!s.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(s.open());
    // 1991 is stored already: the history write fails after the header's.
    QVERIFY(s.edit(1991));
    s.sheet->ue_save();
    // The failed write is reported once, with no second message for the commit that could not
    // follow.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Database Error"));
    QVERIFY(s.keepsTheEdit());
    // The header was written before the history failed, yet the stored name is still "Doe": the
    // whole transaction was rolled back.
    QCOMPARE(stored(s.db), QStringLiteral("Doe 1990 1991 1992"));

    // Close, Yes: the save fails again and the window stays with the entries.
    QPointer<w_producer_farm_info> sheet = s.sheet;
    // Answer 1 is Yes. It is consumed by the question that ue_close asks.
    messages.answers = {1};
    s.sheet->ue_close();
    // Three messages in total: the first error, the "Save" question and the error of the second
    // attempt.
    QCOMPARE(messages.shown.size(), 3);
    QCOMPARE(messages.shown.at(1).title, QStringLiteral("Save"));
    // A closed window is deleted from the event loop. Without this wait, a window already on its
    // way out would still look open.
    QTest::qWait(20);
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(s.keepsTheEdit());

    // Corrected, the same changes save.
    QVERIFY(s.sheet->history().setitemFromOperator(4, "year", "1995"));
    s.sheet->ue_save();
    // Still three messages, so the corrected save went through without a new one.
    QCOMPARE(messages.shown.size(), 3);
    QCOMPARE(stored(s.db), QStringLiteral("Edited 1990 1991 1992 1995"));
}

void WorksheetSavingTest::failedCommitKeepsEverything()
{
    QFETCH(QString, backend);
    Saving s(backend);
    if (!s.db.isReady())
        return;
    // The two engines need different ways to make a commit fail after the writes have succeeded.
    const bool sqlite = backend == QLatin1String("sqlite");
    RecordingMessages messages;
    // The short timeout lets the blocked sqlite commit give up after 200 ms, so the test does not
    // sit out a long wait. Other engines keep their configured settings.
    QVERIFY(s.open(sqlite ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=200") : QString()));
    QVERIFY(s.edit());

    // This second connection causes the failure. It must be in place before the worksheet saves.
    Connection other;
    s.db.configure(other);
    QCOMPARE(other.connect(), 0);
    QSqlQuery statement(other.database());
    if (sqlite) {
        // Without a write-ahead log a commit waits for every reader to finish.
        QVERIFY(statement.exec("BEGIN"));
        // BEGIN alone takes no lock in sqlite; reading a row does. The open transaction then holds
        // that read lock until the COMMIT further down.
        QVERIFY(statement.exec("SELECT COUNT(*) FROM farm_info") && statement.next());
    } else {
        // The server drops the session at the commit, as a network failing there does.
        QVERIFY(statement.exec("CREATE FUNCTION drop_session() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$"));
        // INITIALLY DEFERRED moves the trigger from the insert to the commit. The new 1995 row is
        // therefore written without an error, and the session ends only when the worksheet
        // commits.
        QVERIFY(statement.exec("CREATE CONSTRAINT TRIGGER drop_at_commit AFTER INSERT ON farm_info "
                               "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION drop_session()"));
        // PostgreSQL keeps new functions and triggers inside the transaction, so the worksheet's
        // connection sees them only after this commit.
        QVERIFY(other.commit());
    }

    s.sheet->ue_save();
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains("could not be committed"), qPrintable(messages.shown.first().text));
    QVERIFY(s.keepsTheEdit());
    // The worksheet's session is gone on the server, so the second attempt is tried on sqlite
    // only. stored() still works because it opens a new connection, and its reads do not fire the
    // insert trigger.
    if (!sqlite) {
        QCOMPARE(stored(s.db), QStringLiteral("Doe 1990 1991 1992"));
        return;
    }
    // The unfinished SELECT is released first, and the COMMIT then ends the transaction that held
    // the read lock.
    statement.finish();
    QVERIFY(statement.exec("COMMIT"));
    QCOMPARE(stored(s.db), QStringLiteral("Doe 1990 1991 1992"));
    // Close, Yes: with the reader gone the save goes through and the window closes.
    QPointer<w_producer_farm_info> sheet = s.sheet;
    messages.answers = {1};
    s.sheet->ue_close();
    // The deletion follows from the event loop, which QTRY_VERIFY keeps running until the pointer
    // turns null.
    QTRY_VERIFY(!sheet);
    QCOMPARE(stored(s.db), QStringLiteral("Edited 1990 1991 1992 1995"));
}

void WorksheetSavingTest::closePrompts_data()
{
    // "how" picks the way of closing and "change" what is pending: nothing, an edit in both views,
    // or text still in its editor. "asked", "closed" and "stored" are the expected results.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    const QString before = QStringLiteral("Doe 1990 1991 1992");
    const QString after = QStringLiteral("Edited 1990 1991 1992 1995");
    // The numbers are the positions of the buttons in the question, counted from 1.
    const int yes = 1, no = 2, cancel = 3;
    // Where no question is expected the answer only fills the column. A question shown by mistake
    // fails the message count.
    QTest::newRow("close box, unchanged") << "close box" << "none" << yes << false << true << before;
    QTest::newRow("close box, changed, cancel") << "close box" << "edit" << cancel << true << false << before;
    QTest::newRow("close box, changed, no") << "close box" << "edit" << no << true << true << before;
    QTest::newRow("close box, changed, yes") << "close box" << "edit" << yes << true << true << after;
    QTest::newRow("frame closing, changed, yes") << "frame" << "edit" << yes << true << true << after;
    QTest::newRow("frame closing, unchanged") << "frame" << "none" << yes << false << true << before;
    // Only the name is typed, so the years stay at three and no 1995 is stored.
    QTest::newRow("close box, typed, yes") << "close box" << "typed" << yes << true << true
                                           << "Typed 1990 1991 1992";
    // ue_close asks even when nothing has changed, unlike the close box and the frame.
    QTest::newRow("Close, unchanged, no") << "ue_close" << "none" << no << true << true << before;
    QTest::newRow("Close, changed, yes") << "ue_close" << "edit" << yes << true << true << after;
    QTest::newRow("Close, changed, no") << "ue_close" << "edit" << no << true << true << before;
    QTest::newRow("Close, changed, cancel") << "ue_close" << "edit" << cancel << true << false << before;
}

void WorksheetSavingTest::closePrompts()
{
    QFETCH(QString, how);
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    // This local hides the function of the same name, which is why the last line calls ::stored.
    QFETCH(QString, stored);
    Saving s(QStringLiteral("sqlite"));
    RecordingMessages messages;
    QVERIFY(s.open());
    if (change == QLatin1String("edit"))
        QVERIFY(s.edit());
    else if (change == QLatin1String("typed"))
        typeInHeader(*s.sheet, "last_name", "Typed"); // still in its editor
    // Set before closing, because the question is answered while the close call is still running.
    messages.answers = {answer};

    // A QPointer turns null when the window is deleted, so the checks below never touch a dead
    // object.
    QPointer<w_producer_farm_info> sheet = s.sheet;
    // The sheet sits inside a window of the MDI area. Closing that parent takes the path of its
    // close box, and closeAllSubWindows that of a frame shutting down.
    if (how == QLatin1String("close box"))
        s.sheet->parentWidget()->close();
    else if (how == QLatin1String("frame"))
        s.host->area->closeAllSubWindows();
    else
        s.sheet->ue_close();

    QCOMPARE(messages.shown.size(), asked ? 1 : 0);
    if (asked) {
        const Messages::Message question = messages.shown.first();
        QCOMPARE(question.title, QStringLiteral("Save"));
        QCOMPARE(question.text, QStringLiteral("Do you want to save before closing"));
        QCOMPARE(question.icon, Messages::Icon::Question);
        QCOMPARE(question.buttons, Messages::Buttons::YesNoCancel);
        // Yes is the default, so pressing Enter saves the work.
        QCOMPARE(question.defaultButton, 1);
    }
    if (closed)
        QTRY_VERIFY(!sheet);
    else
        QVERIFY(sheet && sheet->isVisible());
    // Read after the window is gone or has stayed, so it also shows that No and Cancel wrote
    // nothing.
    QCOMPARE(::stored(s.db), stored);
}

QTEST_MAIN(WorksheetSavingTest)
#include "tst_WorksheetSaving.moc"
