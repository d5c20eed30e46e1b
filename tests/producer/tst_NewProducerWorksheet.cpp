// The new-producer worksheet: what it starts with, the identification typed
// into the header carried into rows entered before it, the producer row
// written only by Save, and its own Close with the save prompt.
#include "data/Connection.h"
#include "FakeSheetHost.h"
#include "ProducerFixture.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "producer/w_newproducer_farm_info.h"

#include <QPointer>
#include <QTest>

using namespace ProducerFixture;
using namespace WorksheetDriver;

// Each test makes an Entry, opens the worksheet through it and then acts as the operator would: it
// chooses or types in the header, adds crop years and calls the commands. Results are read from
// the sheet's buffers, from the recorded messages and from row counts in the database. The tests
// follow one rule from several sides: until Save, the crop years stay out of the database, because
// their producer is not stored yet.
class NewProducerWorksheetTest : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty();
    void stateChoiceFillsTheCountyList();
    // The rows name the database backends, so the test runs once for each of them.
    void identificationReachesEarlierRows_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void identificationReachesEarlierRows();
    void enteredRatedAndSaved_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void enteredRatedAndSaved();
    void closeOffersTheSavePrompt();
    void commandsTakeWhatWasTyped_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void commandsTakeWhatWasTyped();
    void rowsWithoutTheirProducerAreNotSaved();
};

namespace {

// Members are destroyed in reverse order, so the host, and with it the sheets it adopted, goes
// before the database whose connection they use. Keep db declared first.
struct Entry
{
    TestDatabase db;
    std::unique_ptr<FakeSheetHost> host;
    // A plain pointer to a sheet the host has adopted. It dangles once the sheet has closed;
    // closeOffersTheSavePrompt() therefore watches the sheet through a QPointer and sets this one
    // anew.
    w_newproducer_farm_info *sheet = nullptr;

    explicit Entry(const QString &backend = QStringLiteral("sqlite")) : db(backend) {}

    // Must succeed before sheet or addYear() is used. The setup steps run in order and stop at the
    // first that fails, in which case sheet stays null.
    bool open()
    {
        if (!(db.isReady() && addReference(db) && ready(db)))
            return false;
        host = std::make_unique<FakeSheetHost>(db.connection());
        sheet = host->adopt(new w_newproducer_farm_info(db.connection(), host.get()));
        return true;
    }
    // Enters a year as the operator does: insert a row, then fill its cells as text. The five
    // values are optional in the fixture row and are read unchecked, so a year passed in here must
    // have them all.
    void addYear(const HistoryRows::Row &year)
    {
        sheet->ue_insertrow();
        // The new row is the last one and rows count from 1, so the row count is its number.
        const long row = sheet->history().rowcount();
        DataViewBuffer &rows = sheet->history();
        rows.setitemFromOperator(row, "year", QString::number(*year.year));
        rows.setitemFromOperator(row, "liability", QString::number(*year.liability));
        rows.setitemFromOperator(row, "indemnity", QString::number(*year.indemnity));
        rows.setitemFromOperator(row, "acres_plt", QString::number(*year.acres_plt));
        rows.setitemFromOperator(row, "yield", QString::number(*year.yield));
    }
};

} // namespace

void NewProducerWorksheetTest::startsEmpty()
{
    Entry e;
    RecordingMessages messages;
    QVERIFY(e.open());
    QCOMPARE(e.sheet->windowTitle(), QStringLiteral("Enter New Producer Information"));
    QCOMPARE(e.sheet->header().rowcount(), 1L);
    QCOMPARE(e.sheet->il_currrow, 1L);
    // New, not yet modified: the header row exists from the start, but an untouched one does not
    // count as an unsaved change.
    QCOMPARE(e.sheet->header().getitemstatus(1), DataViewBuffer::RowStatus::New);
    QCOMPARE(e.sheet->history().rowcount(), 0L);
    // The county list stays empty until a farming state is chosen; the other lists are filled at
    // once.
    QCOMPARE(e.sheet->header().getchild("county_name")->rowcount(), 0L);
    QCOMPARE(e.sheet->header().getchild("state_code")->rowcount(), 2L);
    QCOMPARE(e.sheet->header().getchild("state_abbrev")->rowcount(), 3L);
    QCOMPARE(e.sheet->header().getchild("agency_cd")->rowcount(), 1L);
    QVERIFY(printItemsDisabled(*e.sheet));
    // A null and an empty QString compare as equal, so both properties are asked for. The
    // identification starts out empty, not null.
    QVERIFY(!e.sheet->is_ssn.isNull() && e.sheet->is_ssn.isEmpty());
    QVERIFY(!e.sheet->hasUnsavedChanges());
    // Nothing is rated until the operator asks; then an empty grid says so.
    QTest::qWait(20);
    // The edit worksheet rates by itself after loading. This one must not, and the 20 ms would let
    // a queued rating show up.
    QVERIFY(messages.shown.isEmpty());
    e.sheet->ue_recalc();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().text, QStringLiteral("There are no rows to calcuate, you must enter at least 1 row"));
}

void NewProducerWorksheetTest::stateChoiceFillsTheCountyList()
{
    Entry e;
    RecordingMessages messages;
    QVERIFY(e.open());
    QVERIFY(chooseInHeader(*e.sheet, "state_code", "South Dakota"));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Reselect County"));
    QCOMPARE(e.sheet->is_state_cd, southDakota);
    // The reference data has three South Dakota counties; choosing the state loads them and asks
    // for the county again.
    QCOMPARE(e.sheet->header().getchild("county_name")->rowcount(), 3L);
    QVERIFY(chooseInHeader(*e.sheet, "county_name", "Moody"));
    QCOMPARE(e.sheet->is_county_cd, unratedCounty);
    // The operator picks a name, and the code that belongs to it is what lands in county_code.
    QCOMPARE(e.sheet->header().getitemstring(1, "county_code"), unratedCounty);
}

void NewProducerWorksheetTest::identificationReachesEarlierRows()
{
    QFETCH(QString, backend);
    Entry e(backend);
    // A backend that is not ready ends this data row here, before any check on the worksheet.
    if (!e.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(e.open());
    QVERIFY(chooseInHeader(*e.sheet, "state_code", "South Dakota"));
    QVERIFY(chooseInHeader(*e.sheet, "county_name", "Minnehaha"));
    e.addYear(RatingFixture::ratedYears().at(0));
    e.addYear(RatingFixture::ratedYears().at(1));
    // The years were entered before the identification, so their key is still empty, while the
    // county chosen earlier is already in them.
    QCOMPARE(e.sheet->history().getitem(1, "ssn_taxid").toText(), QStringLiteral(""));
    QCOMPARE(e.sheet->history().getitemstring(2, "county_code"), ratedCounty);

    typeInHeader(*e.sheet, "ssn_taxid", "555667777");
    // Moving the focus to the rows makes the header accept the typed text; this is the moment the
    // key is carried into the existing rows.
    e.sheet->historyControl()->setFocus();
    QCOMPARE(e.sheet->is_ssn, QStringLiteral("555667777"));
    QCOMPARE(e.sheet->history().getitemstring(1, "ssn_taxid"), QStringLiteral("555667777"));
    QCOMPARE(e.sheet->history().getitemstring(2, "ssn_taxid"), QStringLiteral("555667777"));
    // The rows wait for Save with the producer row: written now, they would
    // belong to no producer.
    QCOMPARE(count(e.db.connection(), "farm_info"), 0L);
    // Counted on the worksheet's own connection, which would see uncommitted rows as well, so 0
    // means nothing has even been sent.
    QCOMPARE(count(e.db.connection(), "producer_info"), 0L);
    QVERIFY(e.sheet->hasUnsavedChanges());

    // The same identification again, or with no rows: nothing more is written.
    e.sheet->headerControl()->setFocus();
    e.sheet->historyControl()->setFocus();
    // The one message is still the Reselect County notice from choosing the state.
    QCOMPARE(messages.shown.size(), 1);
}

void NewProducerWorksheetTest::enteredRatedAndSaved()
{
    QFETCH(QString, backend);
    Entry e(backend);
    if (!e.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(e.open());
    typeInHeader(*e.sheet, "first_name", "Ann");
    typeInHeader(*e.sheet, "ssn_taxid", "555667777");
    QVERIFY(chooseInHeader(*e.sheet, "state_code", "South Dakota"));
    QVERIFY(chooseInHeader(*e.sheet, "county_name", "Minnehaha"));
    // An empty grid at leaving the header: only is_ssn changes.
    e.sheet->historyControl()->setFocus();
    QCOMPARE(e.sheet->is_ssn, QStringLiteral("555667777"));
    for (const HistoryRows::Row &year : RatingFixture::ratedYears())
        e.addYear(year);
    // This time the key was typed first, so the rows take it as they are inserted; the tenth
    // stands for them.
    QCOMPARE(e.sheet->history().getitemstring(10, "ssn_taxid"), QStringLiteral("555667777"));
    QCOMPARE(count(e.db.connection(), "farm_info"), 0L);

    e.sheet->ue_recalc();
    QTRY_VERIFY(printItemsEnabled(*e.sheet));
    // The wording differs from the edit worksheet in its capital L and in the blank before the
    // equals sign, so the two expected texts cannot be shared.
    QCOMPARE(e.sheet->history().text("suggested_rate"),
             QStringLiteral("1999  Rate @ 75% Coverage Level= 0.0738"));

    e.sheet->ue_save();
    QCOMPARE(messages.shown.size(), 1); // the Reselect County notice
    // A second connection sees just what has been committed. Counting on the worksheet's own
    // connection would pass even if Save forgot to commit.
    Connection observer;
    e.db.configure(observer);
    QCOMPARE(observer.connect(), 0);
    QCOMPARE(count(observer, "producer_info WHERE ssn_taxid = '555667777' AND state_code = '46' AND "
                             "county_code = '099' AND first_name = 'Ann' AND county_name = 'Minnehaha'"),
             1L);
    QCOMPARE(count(observer, "farm_info WHERE ssn_taxid = '555667777' AND crop_code = '041'"), 10L);
    QCOMPARE(e.sheet->windowTitle(), QStringLiteral("Enter New Producer Information"));
    QVERIFY(!e.sheet->hasUnsavedChanges());

    // Saved, the producer's header changes like any stored row's.
    QVERIFY(e.sheet->header().setitemFromOperator(1, "last_name", "Lee"));
    e.sheet->ue_save();
    // Counted through the observer again, so the second Save has to commit too. It shows that the
    // row is no longer treated as new and that its change is stored.
    QCOMPARE(count(observer, "producer_info WHERE last_name = 'Lee'"), 1L);
}

void NewProducerWorksheetTest::closeOffersTheSavePrompt()
{
    Entry e;
    RecordingMessages messages;
    QVERIFY(e.open());
    QPointer<w_newproducer_farm_info> sheet = e.sheet;
    // Untouched, the close box closes without asking.
    sheet->parentWidget()->close();
    QTRY_VERIFY(!sheet);
    QVERIFY(messages.shown.isEmpty());

    // The first sheet is gone, so both pointers are set to a new one. The close prompt needs a
    // change to ask about, which the added year provides.
    e.sheet = sheet = e.host->adopt(new w_newproducer_farm_info(e.db.connection(), e.host.get()));
    e.addYear(RatingFixture::ratedYears().at(0));
    // Answer 3 keeps the worksheet open, as the checks below show; answer 2 further down closes it
    // without saving.
    messages.answers = {3};
    QVERIFY(sheet->post("ue_close"));
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Save"));
    // Time for a close that was queued in spite of the answer to take effect before the sheet is
    // looked at.
    QTest::qWait(20);
    QVERIFY(sheet);
    messages.answers = {2};
    sheet->ue_close();
    QTRY_VERIFY(!sheet);
    QCOMPARE(count(e.db.connection(), "farm_info"), 0L);
}

void NewProducerWorksheetTest::commandsTakeWhatWasTyped()
{
    QFETCH(QString, backend);
    Entry e(backend);
    if (!e.db.isReady())
        return;
    RecordingMessages messages;
    QVERIFY(e.open());
    QVERIFY(chooseInHeader(*e.sheet, "state_code", "South Dakota"));
    QVERIFY(chooseInHeader(*e.sheet, "county_name", "Minnehaha"));
    // Typed, and Row > Insert chosen from the menu: the focus never left the header.
    typeInHeader(*e.sheet, "ssn_taxid", "555667777");
    // The open editor proves that the key is typed but not yet accepted, which is the situation
    // this test is about.
    QVERIFY(e.sheet->headerControl()->activeEditor());
    // The command has to take the typed text first and insert afterwards. In the other order the
    // new row would start with an empty key.
    e.sheet->ue_insertrow();
    QCOMPARE(e.sheet->is_ssn, QStringLiteral("555667777"));
    QCOMPARE(e.sheet->history().getitemstring(1, "ssn_taxid"), QStringLiteral("555667777"));
    QVERIFY(e.sheet->history().setitemFromOperator(1, "year", "1999"));
    e.sheet->ue_save();
    QCOMPARE(messages.shown.size(), 1); // the Reselect County notice
    QCOMPARE(count(e.db.connection(), "farm_info WHERE ssn_taxid = '555667777'"), 1L);
    QCOMPARE(count(e.db.connection(), "producer_info WHERE ssn_taxid = '555667777'"), 1L);
}

void NewProducerWorksheetTest::rowsWithoutTheirProducerAreNotSaved()
{
    Entry e;
    RecordingMessages messages;
    QVERIFY(e.open());
    QVERIFY(chooseInHeader(*e.sheet, "state_code", "South Dakota"));
    QVERIFY(chooseInHeader(*e.sheet, "county_name", "Minnehaha"));
    e.addYear(RatingFixture::ratedYears().at(0));
    // The identification typed straight into the producer row: the crop year
    // still carries none, and would belong to nobody.
    QVERIFY(e.sheet->header().setitemFromOperator(1, "ssn_taxid", "555667777"));
    // Drops the Reselect County notice, so that the next count covers Save alone.
    messages.shown.clear();
    e.sheet->ue_save();
    QCOMPARE(messages.shown.size(), 1);
    // The message names the years concerned; 1990 is the first of the fixture's years.
    QVERIFY2(messages.shown.first().text.contains("crop years 1990 cannot be saved"),
             qPrintable(messages.shown.first().text));
    QCOMPARE(count(e.db.connection(), "farm_info"), 0L);
    // Save refuses as a whole: the producer row could have been written alone, but is held back
    // with its crop year.
    QCOMPARE(count(e.db.connection(), "producer_info"), 0L);
    QVERIFY(e.sheet->hasUnsavedChanges());
}

QTEST_MAIN(NewProducerWorksheetTest)
#include "tst_NewProducerWorksheet.moc"
