// Two clerks on one database, each with a worksheet on a connection of its
// own, and several worksheets of one clerk on one connection: a save never
// overwrites unseen what another desk committed, declined changes are never
// committed, and crop years never move to the wrong producer.
#include "data/Connection.h"
#include "FakeSheetHost.h"
#include "ProducerFixture.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "producer/ProducerWindows.h"
#include "producer/w_producer_farm_info.h"
#include "producer/w_select_producer.h"

#include <QMdiArea>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace ProducerFixture;
using namespace WorksheetDriver;

// The tests play the operator with setitemFromOperator or typed keys, save or close through the
// worksheet's own methods, and then look at the database in two ways. stored, storedYear and
// storedValue open a fresh connection and so see committed data alone, while count on a desk's own
// sqlca also sees what that desk has written but not committed. RecordingMessages keeps the
// message boxes in shown and takes the replies from answers, which a test must fill before the
// step that asks. Worksheets of one Desk share one connection and therefore one transaction; the
// two desks of TwoDesks do not.
class SeveralDesksTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test, so the windows are registered by the time a
    // host opens a sheet.
    void initTestCase() { registerProducerWindows(); }
    // Qt Test calls the slot with the suffix _data before the test of the same name and runs the
    // test once for each row; QFETCH reads the row's backend by the column name.
    void differentColumnsOfOneRowAreBothKept_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void differentColumnsOfOneRowAreBothKept();
    void changeMadeElsewhereStopsTheSave_data();
    void changeMadeElsewhereStopsTheSave();
    void conflictOffersToReadAgain_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void conflictOffersToReadAgain();
    void noCropYearsForADeletedProducer_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void noCropYearsForADeletedProducer();
    void closeWithNoTakesBackWhatLeavingTheHeaderWrote_data();
    void closeWithNoTakesBackWhatLeavingTheHeaderWrote();
    void commitOfAnotherWindowCountsAsSaved_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void commitOfAnotherWindowCountsAsSaved();
    void refusedHeaderWriteMovesNoCropYears_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void refusedHeaderWriteMovesNoCropYears();
    void deleteAsksBeforeCommittingOtherWindowsWrites_data()
    {
        TestDatabase::addBackendColumn();
        TestDatabase::addBackendRows();
    }
    void deleteAsksBeforeCommittingOtherWindowsWrites();
    // Without a _data slot this runs once: it ends a server session with PostgreSQL's own
    // functions and names that backend itself.
    void recalculationThatMeetsALostConnectionSaysSo();
};

namespace {

// The key of the producer that most helpers and checks are about; seed gives it three crop years,
// 1990 and 1991 among them, and gives the producer below a single one.
const QString kvale = QStringLiteral("111223333");
const QString berg = QStringLiteral("444556666");

// A clerk's desk: a connection of its own and a worksheet opened on it.
struct Desk
{
    // Declared before host because members are destroyed in reverse order: the host must go while
    // the connection it was built on still exists.
    Connection sqlca;
    std::unique_ptr<FakeSheetHost> host;

    // sqlca.connect() reports success as 0. The host is made only after that, so open may be
    // called only when this has returned true.
    bool connect(TestDatabase &db)
    {
        db.configure(sqlca);
        if (sqlca.connect() != 0)
            return false;
        host = std::make_unique<FakeSheetHost>(sqlca);
        return true;
    }
    // Returns the worksheet once its first rating has arrived, or nullptr when that takes longer
    // than qWaitFor's default time. Callers must check the result before using it.
    w_producer_farm_info *open(const QString &ssn)
    {
        w_producer_farm_info *sheet = host->openProducer(ssn, southDakota, ratedCounty);
        // Starts the tests with the focus in the crop history. Leaving the header is what writes
        // it, so a test that types there moves the focus back here to cause the write.
        sheet->historyControl()->setFocus();
        // The field reads "Rate" until a result replaces it. Without the wait, the first rating
        // could still be running while a test edits the rows or notes the text to compare with.
        if (!QTest::qWaitFor([sheet] { return sheet->history().text("suggested_rate") != QLatin1String("Rate"); }))
            return nullptr;
        return sheet;
    }
};

// Declared ahead of its definition because TwoDesks::open calls it.
bool seed(TestDatabase &db);

// Two clerks with the same producer open, each at a desk of its own.
struct TwoDesks
{
    // Declared first so that it is destroyed last, after both desks have let go of their
    // connections to it.
    TestDatabase db;
    Desk a;
    Desk b;
    w_producer_farm_info *sheetA = nullptr;
    w_producer_farm_info *sheetB = nullptr;

    explicit TwoDesks(const QString &backend) : db(backend) {}
    // The data is seeded before either desk connects, and both worksheets are read before any test
    // edits one. Both therefore start from the same values, for example 100.00 acres planted in
    // 1991.
    bool open()
    {
        if (!seed(db) || !a.connect(db) || !b.connect(db))
            return false;
        sheetA = a.open(kvale);
        sheetB = b.open(kvale);
        return sheetA && sheetB;
    }
};

// Rows count from 1. Looking the row up by year at each use keeps the tests right when a delete or
// a new reading moves the rows.
long rowOf(const w_producer_farm_info &sheet, int year)
{
    return sheet.history().find(QStringLiteral("year"), std::int32_t(year), 1, sheet.history().rowcount());
}

// Kvale gets the first three rated years and Berg the sixth, so no year is common to both. The
// steps are joined with &&, so the first one that fails ends the seeding and its false reaches the
// caller.
bool seed(TestDatabase &db)
{
    return addReference(db) && addProducer(db, kvale, ratedCounty, RatingFixture::ratedYears().mid(0, 3), "Lars", "Kvale")
           && addProducer(db, berg, ratedCounty, RatingFixture::ratedYears().mid(5, 1), "Ida", "Berg") && ready(db);
}

// One committed value, as a third program sees it.
QString storedValue(TestDatabase &db, const QString &sql)
{
    // A new connection for each call: it is outside the desks' transactions, so their uncommitted
    // writes do not show.
    Connection observer;
    db.configure(observer);
    // Failures come back as text instead of a flag, so a failed QCOMPARE prints the reason in
    // place of the value.
    if (observer.connect() != 0)
        return QStringLiteral("no connection");
    QSqlQuery query(observer.database());
    // Has the driver deliver numbers as strings rather than doubles. It acts on the next exec, so
    // it must be set before the query runs.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.exec(sql))
        return QStringLiteral("error: ") + query.lastError().text();
    QStringList values;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i).toString();
        // Fields are joined by '|' and rows by a blank, as in "Brookings|57006|12 Main St". A
        // query without rows and a single NULL both give an empty string.
        values << row.join(QLatin1Char('|'));
    }
    return values.join(QLatin1Char(' '));
}

// The column text goes into the SQL as it stands, so a list such as "city, zip_code, address" or
// an expression works too. With "count(*)" a deleted producer gives "0" rather than an empty
// string.
QString stored(TestDatabase &db, const QString &column, const QString &ssn = kvale)
{
    return storedValue(db, QStringLiteral("SELECT %1 FROM producer_info WHERE ssn_taxid = '%2'").arg(column, ssn));
}

// Figures of a committed crop year, each with its two places.
QString storedYear(TestDatabase &db, int year, const QString &columns)
{
    Connection observer;
    db.configure(observer);
    if (observer.connect() != 0)
        return QStringLiteral("no connection");
    QSqlQuery query(observer.database());
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.exec(QStringLiteral("SELECT %1 FROM farm_info WHERE ssn_taxid = '%2' AND year = %3")
                        .arg(columns, kvale)
                        .arg(year)))
        return QStringLiteral("error: ") + query.lastError().text();
    // A year that is gone is told apart from one whose figure is empty. When desk B has deleted
    // 1991, "none" becomes part of the text compared before and after desk A's save.
    if (!query.next())
        return QStringLiteral("none");
    // Two fixed places make the text independent of how a backend returns the number: a yield
    // entered as 99.5 compares as "99.50".
    QStringList figures;
    for (int i = 0; i < query.record().count(); ++i)
        figures << SqlValue::toDecimal(query.value(i), 2).toString();
    return figures.join(QLatin1Char('|'));
}

} // namespace

void SeveralDesksTest::differentColumnsOfOneRowAreBothKept()
{
    QFETCH(QString, backend);
    TwoDesks desks(backend);
    if (!desks.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(desks.open());
    TestDatabase &db = desks.db;
    Desk &a = desks.a;
    w_producer_farm_info *sheetA = desks.sheetA;
    w_producer_farm_info *sheetB = desks.sheetB;

    // Desk B changes city, zip code and the 1991 acres; desk A then changes other columns of the
    // same two rows.
    QVERIFY(sheetB->header().setitemFromOperator(1, "city", "Brookings"));
    QVERIFY(sheetB->header().setitemFromOperator(1, "zip_code", "57006"));
    QVERIFY(sheetB->history().setitemFromOperator(rowOf(*sheetB, 1991), "acres_plt", "123.45"));
    sheetB->ue_save();

    // Desk A still shows the rows as they were before B saved.
    QVERIFY(sheetA->header().setitemFromOperator(1, "address", "12 Main St"));
    // Were the whole row written, the 100.00 acres still shown here would replace desk B's 123.45;
    // were the whole row compared, this save would be refused.
    QVERIFY(sheetA->history().setitemFromOperator(rowOf(*sheetA, 1991), "yield", "99.5"));
    sheetA->ue_save();
    // value(0) gives an empty message when nothing was shown, where first() would need an entry.
    // The description may be evaluated even when the check passes.
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.value(0).text));
    QCOMPARE(a.host->statusLine()->currentMessage(), QStringLiteral("Saved."));

    QCOMPARE(stored(db, "city, zip_code, address"), QStringLiteral("Brookings|57006|12 Main St"));
    QCOMPARE(storedYear(db, 1991, "acres_plt, yield"), QStringLiteral("123.45|99.50"));
}

void SeveralDesksTest::changeMadeElsewhereStopsTheSave_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("elsewhere"); // what desk B saves first
    QTest::addColumn<QStringList>("told");  // what desk A's message says
    for (const QString &backend : TestDatabase::backends()) {
        // The message has to give three figures: 123.45 as committed by desk B, 110.00 as entered
        // at desk A, and 100.00 as desk A first read it.
        QTest::newRow(qPrintable("same cell/" + backend))
            << backend << "acres"
            << QStringList{"Crop year 1991 of Lars Kvale (SSN or tax id 111223333, state 46, county 099) was changed",
                           "Acres Planted: 123.45 in the database now, 110.00 here (read here as 100.00)"};
        QTest::newRow(qPrintable("crop year deleted/" + backend))
            << backend << "delete 1991"
            << QStringList{"Crop year 1991 of Lars Kvale (SSN or tax id 111223333, state 46, county 099) was deleted"};
        // Desk A types "Edited" and desk B commits "Berglund", yet the message calls the producer
        // Lars Kvale, the name as desk A read it.
        QTest::newRow(qPrintable("same header field/" + backend))
            << backend << "last name"
            << QStringList{"The producer Lars Kvale (SSN or tax id 111223333, state 46, county 099) was changed",
                           "Last Name: Berglund in the database now, Edited here (read here as Kvale)"};
    }
}

void SeveralDesksTest::changeMadeElsewhereStopsTheSave()
{
    QFETCH(QString, backend);
    QFETCH(QString, elsewhere);
    QFETCH(QStringList, told);
    TwoDesks desks(backend);
    if (!desks.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(desks.open());
    TestDatabase &db = desks.db;
    Desk &a = desks.a;
    w_producer_farm_info *sheetA = desks.sheetA;
    w_producer_farm_info *sheetB = desks.sheetB;
    // Desk B makes one change, chosen by the row, while desk A below makes the same three edits in
    // every case.
    if (elsewhere == QLatin1String("acres"))
        QVERIFY(sheetB->history().setitemFromOperator(rowOf(*sheetB, 1991), "acres_plt", "123.45"));
    else if (elsewhere == QLatin1String("delete 1991"))
        QCOMPARE(sheetB->history().deleterow(rowOf(*sheetB, 1991)), 1);
    else
        QVERIFY(sheetB->header().setitemFromOperator(1, "last_name", "Berglund"));
    sheetB->ue_save();
    QVERIFY(messages.shown.isEmpty());
    // Taken after desk B's save and made of just the columns desk A is about to write. For the
    // "same cell" rows it begins with "Kvale" and "123.45".
    const QString before = stored(db, "last_name") + storedYear(db, 1991, "acres_plt") + storedYear(db, 1990, "yield");

    QVERIFY(sheetA->header().setitemFromOperator(1, "last_name", "Edited"));
    // Nobody else touched the 1990 yield, so this edit alone would save. It shows that one
    // conflict holds back the whole save and not just the row concerned.
    QVERIFY(sheetA->history().setitemFromOperator(rowOf(*sheetA, 1990), "yield", "77"));
    QVERIFY(sheetA->history().setitemFromOperator(rowOf(*sheetA, 1991), "acres_plt", "110"));
    messages.answers = {2}; // not read again
    sheetA->ue_save();
    QCOMPARE(messages.shown.size(), 1);
    const Messages::Message &box = messages.shown.first();
    QCOMPARE(box.title, QStringLiteral("Changed by Another User"));
    for (const QString &part : told)
        QVERIFY2(box.text.contains(part), qPrintable(box.text));
    QVERIFY2(box.text.contains("Read this producer again"), qPrintable(box.text));

    // Nothing of desk A's save reached the database, and its entries stay.
    QCOMPARE(stored(db, "last_name") + storedYear(db, 1991, "acres_plt") + storedYear(db, 1990, "yield"), before);
    QCOMPARE(sheetA->header().getitemstring(1, "last_name"), QStringLiteral("Edited"));
    QCOMPARE(sheetA->history().getitemdecimal(rowOf(*sheetA, 1991), "acres_plt").toString(), QStringLiteral("110.00"));
    // The entries are still pending, so the operator can go on with them after declining.
    QVERIFY(sheetA->hasUnsavedChanges());
    QVERIFY(a.host->statusLine()->currentMessage() != QLatin1String("Saved."));
}

void SeveralDesksTest::conflictOffersToReadAgain()
{
    QFETCH(QString, backend);
    TwoDesks desks(backend);
    if (!desks.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(desks.open());
    TestDatabase &db = desks.db;
    w_producer_farm_info *sheetA = desks.sheetA;
    w_producer_farm_info *sheetB = desks.sheetB;
    QVERIFY(sheetB->history().setitemFromOperator(rowOf(*sheetB, 1991), "acres_plt", "123.45"));
    sheetB->ue_save();

    QVERIFY(sheetA->history().setitemFromOperator(rowOf(*sheetA, 1991), "acres_plt", "110"));
    // 1 accepts the offer to read again; the test above declines it with 2.
    messages.answers = {1};
    sheetA->ue_save();
    QCOMPARE(messages.shown.size(), 1);
    // The row lookup is part of the repeated expression, so it is made anew on every try until the
    // fresh reading shows desk B's figure.
    QTRY_COMPARE(sheetA->history().getitemdecimal(rowOf(*sheetA, 1991), "acres_plt").toString(),
                 QStringLiteral("123.45"));
    QVERIFY(!sheetA->hasUnsavedChanges());
    // Still three rows: the reading replaced the old ones and did not add to them.
    QCOMPARE(sheetA->history().rowcount(), 3L);
    // Read again, the same row saves.
    QVERIFY(sheetA->history().setitemFromOperator(rowOf(*sheetA, 1991), "acres_plt", "110"));
    // The value read is now 123.45, the same as in the database, so 110 no longer conflicts. Had
    // the worksheet kept 100.00 as the value read, a second box would appear here.
    sheetA->ue_save();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(storedYear(db, 1991, "acres_plt"), QStringLiteral("110.00"));
}

void SeveralDesksTest::noCropYearsForADeletedProducer()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seed(db));
    RecordingMessages messages;
    Desk a;
    QVERIFY(a.connect(db));
    w_producer_farm_info *sheet = a.open(kvale);
    QVERIFY(sheet);
    // Another desk deletes the producer with its history.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM farm_info WHERE ssn_taxid = '%1'").arg(kvale)));
    QVERIFY(db.exec(QStringLiteral("DELETE FROM producer_info WHERE ssn_taxid = '%1'").arg(kvale)));
    // Before the commit the desk's connection would not see the deletes, and on SQLite the open
    // write transaction would stand in the way of the desk's save.
    QVERIFY(db.connection().commit());

    sheet->ue_insertrow();
    // The inserted row is the last one, so the row count is its number.
    const long row = sheet->history().rowcount();
    QVERIFY(sheet->history().setitemFromOperator(row, "year", "1995"));
    QVERIFY(sheet->history().setitemFromOperator(row, "liability", "300"));
    // Only the new year changed: the stored ones were deleted, not changed.
    sheet->ue_save();
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains(
                 "The producer Lars Kvale (SSN or tax id 111223333, state 46, county 099) is not in the database"),
             qPrintable(messages.shown.first().text));
    QVERIFY2(messages.shown.first().text.contains("crop years 1995 cannot be saved"),
             qPrintable(messages.shown.first().text));
    QCOMPARE(storedValue(db, "SELECT count(*) FROM farm_info WHERE ssn_taxid = '111223333'"), QStringLiteral("0"));
    // The year still counts as an insert to be made; the failed save has not marked it as stored.
    QCOMPARE(sheet->history().getitemstatus(row), DataViewBuffer::RowStatus::NewModified);
}

void SeveralDesksTest::closeWithNoTakesBackWhatLeavingTheHeaderWrote_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("anotherWindowWrote");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::newRow(qPrintable("alone/" + backend)) << backend << false;
        // Here a plain rollback would not do: both windows write in one transaction, and it would
        // take the other window's city with it.
        QTest::newRow(qPrintable("beside another window's writes/" + backend)) << backend << true;
    }
}

void SeveralDesksTest::closeWithNoTakesBackWhatLeavingTheHeaderWrote()
{
    QFETCH(QString, backend);
    QFETCH(bool, anotherWindowWrote);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seed(db));
    RecordingMessages messages;
    Desk desk;
    QVERIFY(desk.connect(db));
    w_producer_farm_info *other = anotherWindowWrote ? desk.open(berg) : nullptr;
    if (other) {
        typeInHeader(*other, "city", "Volga");
        other->historyControl()->setFocus();
        // Makes sure the other window really has something to lose before the close is tried.
        QVERIFY(other->header().hasUncommittedWrites());
    }
    w_producer_farm_info *sheet = desk.open(kvale);
    QVERIFY(sheet);
    // Typed into the wrong producer, and the header left: written, not committed.
    typeInHeader(*sheet, "last_name", "Wrong");
    QVERIFY(sheet->history().setitemFromOperator(rowOf(*sheet, 1990), "yield", "1"));
    sheet->historyControl()->setFocus();
    // Read on the desk's own connection, which sees its uncommitted write; a fresh connection
    // would still find Kvale.
    QCOMPARE(count(desk.sqlca, "producer_info WHERE last_name = 'Wrong'"), 1L);

    messages.answers = {2};
    // Becomes null when the worksheet is destroyed, which the wait below looks for. After ue_close
    // the plain pointer must not be used.
    const QPointer<w_producer_farm_info> closing = sheet;
    sheet->ue_close();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().text, QStringLiteral("Do you want to save before closing"));
    QTRY_VERIFY(!closing);
    // Checked on the same connection before any commit, so the old name is back within the
    // transaction itself.
    QCOMPARE(count(desk.sqlca, "producer_info WHERE last_name = 'Wrong'"), 0L);
    QCOMPARE(count(desk.sqlca, "producer_info WHERE last_name = 'Kvale'"), 1L);

    if (other) {
        // The other window's writes stay, and its save commits them alone.
        QCOMPARE(count(desk.sqlca, "producer_info WHERE city = 'Volga'"), 1L);
        // Had "Wrong" only been hidden from the window, this commit would carry it into the
        // database; the check of last_name below would find it.
        other->ue_save();
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(stored(db, "city", berg), QStringLiteral("Volga"));
    } else if (backend == QLatin1String("sqlite")) {
        // Nothing is pending: the file's write lock is given up at once.
        QVERIFY(!desk.sqlca.isWriting());
    }
    QCOMPARE(stored(db, "last_name"), QStringLiteral("Kvale"));
    // One more commit on the shared connection proves that nothing of the closed worksheet was
    // left waiting for the next one.
    QCOMPARE(desk.sqlca.commit(), true);
    QCOMPARE(stored(db, "last_name"), QStringLiteral("Kvale"));
}

void SeveralDesksTest::commitOfAnotherWindowCountsAsSaved()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seed(db));
    RecordingMessages messages;
    Desk desk;
    QVERIFY(desk.connect(db));
    w_producer_farm_info *second = desk.open(berg);
    w_producer_farm_info *first = desk.open(kvale);
    QVERIFY(first && second);
    typeInHeader(*first, "city", "Lake Preston");
    first->historyControl()->setFocus();
    // Leaving the header has written the city, but until a commit it still counts as unsaved.
    QVERIFY(first->hasUnsavedChanges());

    // Both worksheets use desk.sqlca, so the commit of this save takes the first window's written
    // city along, and the status line has to say so.
    QVERIFY(second->header().setitemFromOperator(1, "city", "Volga"));
    second->ue_save();
    QCOMPARE(desk.host->statusLine()->currentMessage(),
             QStringLiteral("Saved. What Lars Kvale had written was saved with it."));
    QTRY_VERIFY(!first->hasUnsavedChanges()); // once the header's editor is gone
    QCOMPARE(stored(db, "city"), QStringLiteral("Lake Preston"));
    // Its close box asks nothing: nothing of it is unsaved.
    QVERIFY(first->close());
    QVERIFY(messages.shown.isEmpty());
}

void SeveralDesksTest::refusedHeaderWriteMovesNoCropYears()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seed(db));
    RecordingMessages messages;
    Desk desk;
    QVERIFY(desk.connect(db));
    w_producer_farm_info *sheet = desk.open(kvale);
    QVERIFY(sheet);
    // Berg's SSN: the producer row cannot take it.
    typeInHeader(*sheet, "ssn_taxid", berg);
    // Leaving the header attempts the write, and the duplicate key makes the database refuse it.
    sheet->historyControl()->setFocus();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Database Error"));
    QCOMPARE(sheet->is_ssn, kvale);
    // The rows on the screen must keep the old key as well, or a later save would store them under
    // Berg.
    for (long row = 1; row <= sheet->history().rowcount(); ++row)
        QCOMPARE(sheet->history().getitemstring(row, "ssn_taxid"), kvale);
    // As the two producers have no year in common, no clash of years would stop a wrong move: it
    // would show as 4 and 0 here instead of 1 and 3.
    QCOMPARE(count(desk.sqlca, QStringLiteral("farm_info WHERE ssn_taxid = '%1'").arg(berg)), 1L);
    QCOMPARE(count(desk.sqlca, QStringLiteral("farm_info WHERE ssn_taxid = '%1'").arg(kvale)), 3L);

    // Mended, the SSN moves the producer and its crop years together.
    typeInHeader(*sheet, "ssn_taxid", "777889999");
    sheet->historyControl()->setFocus();
    // The key follows as soon as the header write succeeds, before the save; the fresh connection
    // below checks the crop years after the commit.
    QCOMPARE(sheet->is_ssn, QStringLiteral("777889999"));
    sheet->ue_save();
    QCOMPARE(storedValue(db, "SELECT count(*) FROM farm_info WHERE ssn_taxid = '777889999'"), QStringLiteral("3"));
    QCOMPARE(storedValue(db, QStringLiteral("SELECT count(*) FROM farm_info WHERE ssn_taxid = '%1'").arg(berg)),
             QStringLiteral("1"));
}

void SeveralDesksTest::deleteAsksBeforeCommittingOtherWindowsWrites()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seed(db));
    RecordingMessages messages;
    Desk desk;
    QVERIFY(desk.connect(db));
    w_producer_farm_info *worksheet = desk.open(berg);
    QVERIFY(worksheet);
    typeInHeader(*worksheet, "city", "Volga");
    worksheet->historyControl()->setFocus();
    QTRY_VERIFY(worksheet->header().hasUncommittedWrites());
    auto *selection = static_cast<w_select_producer *>(desk.host->openSheet("w_select_producer", 4));
    QVERIFY(selection);
    // ue_delete works on the current row, so Kvale is made current by its key and not by its place
    // in the list.
    selection->list().setrow(selection->list().find("ssn_taxid", kvale, 1, selection->list().rowcount()));

    // Yes to the delete, No to saving the other window's changes with it.
    messages.answers = {1, 2};
    selection->ue_delete();
    QCOMPARE(messages.shown.size(), 2);
    // The first box asks about the delete itself. The second is needed because the delete commits
    // on the shared connection, and that commit would include Berg's city.
    const Messages::Message &asked = messages.shown.at(1);
    QCOMPARE(asked.title, QStringLiteral("Unsaved Changes in Other Windows"));
    QVERIFY2(asked.text.contains("Ida Berg") && asked.text.contains("Deleting the producer saves them too"),
             qPrintable(asked.text));
    QCOMPARE(stored(db, "count(*)"), QStringLiteral("1"));
    // No city was seeded for Berg, so the declined write shows as an empty string.
    QCOMPARE(stored(db, "city", berg), QString());
    QVERIFY(worksheet->hasUnsavedChanges());

    messages.answers = {1, 1};
    selection->ue_delete();
    // shown goes on collecting: two boxes from the declined attempt and two from this one.
    QCOMPARE(messages.shown.size(), 4);
    QCOMPARE(stored(db, "count(*)"), QStringLiteral("0"));
    QCOMPARE(stored(db, "city", berg), QStringLiteral("Volga"));
    QTRY_VERIFY(!worksheet->hasUnsavedChanges());
}

void SeveralDesksTest::recalculationThatMeetsALostConnectionSaysSo()
{
    TestDatabase db(QStringLiteral("postgresql"));
    if (!db.isReady())
        return;
    QVERIFY(seed(db));
    RecordingMessages messages;
    Desk desk;
    QVERIFY(desk.connect(db));
    w_producer_farm_info *sheet = desk.open(kvale);
    QVERIFY(sheet);
    const QString shown = sheet->history().text("suggested_rate");
    // The process id is asked for on the desk's connection and the termination sent from the
    // fixture's. It is read anew on each call because a connection made again has another server
    // process. addBindValue returns nothing, so the comma operator lets it stand within the &&
    // chain.
    const auto endSession = [&] {
        QSqlQuery pid(desk.sqlca.database());
        QSqlQuery terminate(db.connection().database());
        return pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next()
               && terminate.prepare(QStringLiteral("SELECT pg_terminate_backend(?)"))
               && (terminate.addBindValue(pid.value(0)), terminate.exec());
    };

    // The server ends the desk's session and is back: the recalculation
    // makes the connection again and rates as before.
    QVERIFY(endSession());
    // Overwrites the result, so that the wait below can end only when a new rating has been
    // written and not on the old text.
    sheet->history().setText("suggested_rate", QStringLiteral(" Rate ="));
    sheet->ue_recalc();
    QTRY_COMPARE(sheet->history().text("suggested_rate"), shown);
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(!desk.sqlca.isLost());

    // The server cannot be reached: nothing is recalculated, and the
    // results shown are not replaced by a reason that is not true.
    QVERIFY(endSession());
    const QString reachable = desk.sqlca.DbParm;
    // Takes effect when the connection is next made, which the ended session forces: the changed
    // port leaves the recalculation with no server to reach.
    desk.sqlca.DbParm = reachable + QStringLiteral(";port=1");
    sheet->ue_recalc();
    // There is no change to wait for here, so the event loop gets a moment in which a wrong result
    // or a second box could still appear.
    QTest::qWait(50);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains("nothing was recalculated")
                 && messages.shown.first().text.contains("could not be made again"),
             qPrintable(messages.shown.first().text));
    QCOMPARE(sheet->history().text("suggested_rate"), shown);
    // With the old parameters back, the same command must recover by itself and without another
    // box, so the count stays at 1.
    desk.sqlca.DbParm = reachable;
    sheet->ue_recalc();
    QTRY_VERIFY(!desk.sqlca.isLost());
    QCOMPARE(messages.shown.size(), 1);
}

// Supplies main() with a QApplication. The include after it is needed because the Q_OBJECT class
// is defined in a .cpp file, so its moc output has to be compiled in here.
QTEST_MAIN(SeveralDesksTest)
#include "tst_SeveralDesks.moc"
