// The company sheet and the first-run company window: what they show, what a
// save writes and commits, and a first-run save that fails.
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewWidget.h"
#include "FakeHost.h"
#include "office/OfficeWindows.h"
#include "RecordingMessages.h"
#include "shell/SheetFactory.h"
#include "TestDatabase.h"
#include "office/dw_company_info.h"
#include "office/w_comp_info.h"
#include "office/w_comp_info_org.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// Drives the company sheet and the first-run company window against a test database, and checks
// what their saves stored through a second connection. Data goes in by SQL, by setting buffer
// items or by typed keys and clicks; a save starts from a posted event, a direct call or the Save
// button. An Observer then reads the table back and sees committed rows only, so it tells a commit
// from a mere write. RecordingMessages collects what the operator would be told: an empty list
// means a silent save. Posted work needs the event loop, hence the processEvents calls and QTRY
// macros before the checks.
class CompanyWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void sheetsByName_data();
    void sheetsByName();
    // Qt Test runs a slot with the _data suffix before the test of that name and then calls the
    // test once per row. The test fetches its "backend" column by name, so a new test per backend
    // needs such a slot as well.
    void saveWithoutChangesCommits_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void saveWithoutChangesCommits();
    void emptyTableOffersNoRow_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void emptyTableOffersNoRow();
    void twoCompaniesShownAndSaved_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void twoCompaniesShownAndSaved();
    void firstRunEntrySavedAndClosed_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void firstRunEntrySavedAndClosed();
    void firstRunRefusedSaveKeepsEntries_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void firstRunRefusedSaveKeepsEntries();
    void firstRunFailedCommitKeepsEntries();
};

namespace {

// The SQL texts below spell this name out again as 'Acme Mutual'. The two must stay equal, as the
// refused save depends on both workstations entering the same name.
const QString acme = QStringLiteral("Acme Mutual");

// Neither begins nor commits anything: the caller does both where it needs them. A failing
// statement is logged with the database's own text, since the caller's QVERIFY would show only
// that the result was false.
bool execOn(Connection &connection, const QString &statement)
{
    QSqlQuery query(connection.database());
    if (query.exec(statement))
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    return false;
}

// What another program reads of company_db: "name/code/city/state" per row, by name.
QStringList storedCompanies(Connection &observer)
{
    QSqlQuery query(observer.database());
    // A failed read comes back as a single "error: ..." entry, so it can't pass for an empty table
    // and the failing comparison prints the reason. The ORDER BY makes the expected lists
    // independent of the order of insertion.
    if (!query.exec(QStringLiteral("SELECT company_nm, company_cd, city_nm, state_abbrev FROM company_db "
                                   "ORDER BY company_nm")))
        return {QStringLiteral("error: ") + query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // The bound is the number of columns in the SELECT. A null is written out as "null", which
        // keeps a field never filled in apart from an empty string: a row with no city reads "Acme
        // Mutual/AM1/null/SD".
        for (int i = 0; i < 4; ++i)
            values << (query.value(i).isNull() ? QStringLiteral("null") : query.value(i).toString());
        rows << values.join(QLatin1Char('/'));
    }
    return rows;
}

// Has to run before the window is made in a test that picks a state, because chooseState takes
// only a state its list offers. The commit is tried only if the insert succeeded.
bool seedStates(TestDatabase &db)
{
    return db.exec(QStringLiteral("INSERT INTO state_abbrev (state_abbrev) VALUES ('MN'), ('ND'), ('SD')"))
           && db.connection().commit();
}

// A connection of its own to the same database, so that uncommitted work on the connection under
// test stays invisible to it. Connection::connect gives 0 on success, which connect here turns
// into true.
struct Observer
{
    Connection connection;
    bool connect(const TestDatabase &db)
    {
        db.configure(connection);
        return connection.connect() == 0;
    }
};

// The operator types into whatever has the keyboard focus; each key goes
// where the focus is when it is typed, as the first one opens an editor.
void typeIntoFocus(const QString &text)
{
    for (const QChar c : text) {
        QWidget *focused = QApplication::focusWidget();
        // A failed QVERIFY returns from this function only; the calling test goes on with its next
        // line, though the test is already marked as failed.
        QVERIFY(focused);
        // QChar::toLatin1 gives 0 for a character outside Latin-1, so the text has to keep to that
        // range.
        QTest::keyClick(focused, c.toLatin1());
    }
}

// Picks a state in the form's state list, as the operator does.
void chooseState(DataViewWidget *control, const QString &state)
{
    // The click on the field in row 1 is what opens its editor; the cast below then expects a
    // combo box, so another kind of editor fails the check.
    QTest::mouseClick(control->rowArea(), Qt::LeftButton, {}, control->fieldRect(1, "state_abbrev").center());
    auto *list = qobject_cast<QComboBox *>(control->activeEditor());
    QVERIFY(list);
    QStringList listed;
    for (int i = 0; i < list->count(); ++i)
        listed << list->itemText(i);
    // Once the state is known to be listed, findText can't return -1, which would clear the choice
    // instead of making one. Return then ends the edit, and the caller reads the state from the
    // buffer.
    QVERIFY(listed.contains(state));
    list->setCurrentIndex(list->findText(state));
    QTest::keyClick(list, Qt::Key_Return);
}

} // namespace

void CompanyWindowsTest::sheetsByName_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("undefined");
    // The fourth column holds the events the sheet must accept and the fifth those it must refuse.
    // The company sheet saves but neither inserts nor deletes rows, while the agency sheet does
    // all three and refuses "ue_close".
    QTest::newRow("company") << "w_comp_info" << "m_company_sheet" << "Company Information"
                             << QStringList{"ue_save"} << QStringList{"ue_insertrow", "ue_deleterow"};
    QTest::newRow("agency") << "w_agency_info" << "m_agency_sheet" << "Enter Agency Information"
                            << QStringList{"ue_insertrow", "ue_deleterow", "ue_save"} << QStringList{"ue_close"};
}

void CompanyWindowsTest::sheetsByName()
{
    QFETCH(QString, windowClass);
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, events);
    QFETCH(QStringList, undefined);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // The factory makes a sheet from its class name, so the office classes are registered before
    // it is asked for one.
    registerOfficeWindows();
    FakeHost host;
    // Declared after the database and the host, the sheet is destroyed before them, and it can use
    // both up to its end.
    std::unique_ptr<Sheet> sheet(SheetFactory::make(windowClass, db.connection(), &host));
    QVERIFY(sheet);
    QCOMPARE(sheet->windowClass(), windowClass);
    QCOMPARE(sheet->objectName(), windowClass);
    QCOMPARE(sheet->menuName(), menu);
    QCOMPARE(sheet->windowTitle(), title);
    for (const QString &event : events)
        QVERIFY2(sheet->post(qPrintable(event)), qPrintable(event));
    for (const QString &event : undefined)
        QVERIFY2(!sheet->post(qPrintable(event)), qPrintable(event));
    // Lets the accepted events run while the sheet, its host and its database still exist.
    QCoreApplication::processEvents();
}

void CompanyWindowsTest::saveWithoutChangesCommits()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    // A backend that is not ready ends this row here, before any statement is sent to it.
    if (!db.isReady())
        return;
    QVERIFY(db.exec(QStringLiteral("INSERT INTO company_db (company_nm, company_cd, city_nm, state_abbrev) "
                                   "VALUES ('Acme Mutual', 'AM1', 'Pierre', 'SD')")));
    QVERIFY(db.connection().commit());
    // A write of elsewhere in the program, still uncommitted.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd) VALUES ('Prairie', 'P1')")));

    RecordingMessages messages;
    FakeHost host;
    w_comp_info sheet(db.connection(), &host);
    // The sheet was never shown, so this also checks that the row is retrieved without showing it.
    QCOMPARE(sheet.form()->buffer().rowcount(), 1L);
    QVERIFY(sheet.post("ue_save"));
    QCoreApplication::processEvents();

    QVERIFY(messages.shown.isEmpty());
    // Opened after the save on a separate connection. The agency row was written outside the
    // sheet, so finding P1 here shows that a save with no change of its own still commits the
    // whole connection.
    Observer other;
    QVERIFY(other.connect(db));
    QCOMPARE(storedCompanies(other.connection), QStringList{"Acme Mutual/AM1/Pierre/SD"});
    QSqlQuery agencies(other.connection.database());
    QVERIFY(agencies.exec(QStringLiteral("SELECT agency_cd FROM agency_db")));
    QVERIFY2(agencies.next(), "the save did not commit what was pending");
    QCOMPARE(agencies.value(0).toString(), QStringLiteral("P1"));
}

void CompanyWindowsTest::emptyTableOffersNoRow()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    RecordingMessages messages;
    FakeHost host;
    w_comp_info sheet(db.connection(), &host);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(sheet.form()->buffer().rowcount(), 0L);
    QVERIFY(!sheet.post("ue_insertrow"));
    // Keys in the empty form make no row either.
    sheet.form()->setFocus();
    QTest::keyClicks(sheet.form()->control()->rowArea(), QStringLiteral("Acme"));
    QTest::keyClick(sheet.form()->control()->rowArea(), Qt::Key_Down);
    QVERIFY(sheet.post("ue_save"));
    QCoreApplication::processEvents();
    QCOMPARE(sheet.form()->buffer().rowcount(), 0L);
    Observer other;
    QVERIFY(other.connect(db));
    // An empty list proves both that the table could be read and that it holds nothing, as a
    // failed read would have given one entry.
    QCOMPARE(storedCompanies(other.connection), QStringList{});
    QVERIFY(messages.shown.isEmpty());
}

void CompanyWindowsTest::twoCompaniesShownAndSaved()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(db.exec(QStringLiteral("INSERT INTO company_db (company_nm, company_cd, city_nm) "
                                   "VALUES ('Beta Farm Insurance', 'B2', 'Huron'), ('Acme Mutual', 'AM1', 'Pierre')")));
    QVERIFY(db.connection().commit());
    RecordingMessages messages;
    FakeHost host;
    Observer other;
    QVERIFY(other.connect(db));

    {
        // The block ends the sheet before the first-run window is built on the same connection, so
        // the second half starts from stored rows alone.
        w_comp_info sheet(db.connection(), &host);
        DataViewBuffer &buffer = sheet.form()->buffer();
        QCOMPARE(buffer.rowcount(), 2L);
        // Buffer rows count from 1. Each city is made from the row's own code, B2 giving "B2
        // town", so values saved to the wrong row would show up in the comparison.
        for (long row = 1; row <= 2; ++row)
            QVERIFY(buffer.setitem(row, "city_nm", buffer.getitemstring(row, "company_cd") + QStringLiteral(" town")));
        // A changed name is stored under the new name.
        const long acmeRow = buffer.find("company_nm", acme, 1, 2);
        QVERIFY(acmeRow > 0);
        QVERIFY(buffer.setitem(acmeRow, "company_nm", QStringLiteral("Acme Mutual Co")));
        // Called directly, the save runs before the sheet goes out of scope; nothing has to be
        // posted or waited for.
        sheet.ue_save();
    }
    QCOMPARE(storedCompanies(other.connection),
             (QStringList{"Acme Mutual Co/AM1/AM1 town/null", "Beta Farm Insurance/B2/B2 town/null"}));

    // The first-run window shows them too, with its empty row after them,
    // which a save leaves out.
    w_comp_info_org entry(db.connection());
    DataViewBuffer &buffer = entry.form()->buffer();
    // Two stored companies and the empty entry row make 3. The last comparison finds only two
    // rows, with AM1 now AM1x and B2 now B2x.
    QCOMPARE(buffer.rowcount(), 3L);
    QVERIFY(buffer.getitem(3, "company_nm").isNull());
    for (long row = 1; row <= 2; ++row)
        QVERIFY(buffer.setitem(row, "company_cd", buffer.getitemstring(row, "company_cd") + QStringLiteral("x")));
    entry.ue_save();
    QCOMPARE(storedCompanies(other.connection),
             (QStringList{"Acme Mutual Co/AM1x/AM1 town/null", "Beta Farm Insurance/B2x/B2 town/null"}));
    QVERIFY(messages.shown.isEmpty());
}

void CompanyWindowsTest::firstRunEntrySavedAndClosed()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedStates(db));
    RecordingMessages messages;
    FakeHost host;
    std::unique_ptr<QWidget> window(makeCompanyEntry(db.connection(), &host, nullptr));
    auto *entry = qobject_cast<w_comp_info_org *>(window.get());
    QVERIFY(entry);
    QVERIFY(entry->isWindow());
    QCOMPARE(entry->windowTitle(), QStringLiteral("Enter Your Company Information"));
    QCOMPARE(entry->saveButton()->text(), QStringLiteral("Save"));
    DataViewBuffer &buffer = entry->form()->buffer();
    QCOMPARE(buffer.rowcount(), 1L);
    // Row 1 and the name column are current from the start, which is why the typing below needs no
    // click first.
    QCOMPARE(buffer.getrow(), 1L);
    QCOMPARE(buffer.getcolumnname(), QStringLiteral("company_nm"));

    entry->show();
    // Waits for the window to be active and not just exposed, because QApplication::focusWidget is
    // null while no window of the program has the focus.
    QVERIFY(QTest::qWaitForWindowActive(entry));
    // The operator types the name at once, where the cursor stands.
    typeIntoFocus(acme);
    // Tab moves from the name to the code. The stored row shows both texts in their own columns,
    // and null for the city, which is never entered.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeIntoFocus(QStringLiteral("AM1"));
    chooseState(entry->form()->control(), QStringLiteral("SD"));
    QCOMPARE(buffer.getitemstring(1, "state_abbrev"), QStringLiteral("SD"));
    QCOMPARE(buffer.getitemstring(1, "company_nm"), acme);

    QTest::mouseClick(entry->saveButton(), Qt::LeftButton);
    // The save runs after the click.
    QVERIFY(entry->isVisible());
    QTRY_VERIFY(!entry->isVisible());
    QVERIFY(messages.shown.isEmpty());
    Observer other;
    QVERIFY(other.connect(db));
    QCOMPARE(storedCompanies(other.connection), QStringList{"Acme Mutual/AM1/null/SD"});
}

void CompanyWindowsTest::firstRunRefusedSaveKeepsEntries()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    RecordingMessages messages;
    w_comp_info_org entry(db.connection());
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    DataViewBuffer &buffer = entry.form()->buffer();
    QVERIFY(buffer.setitem(1, "company_nm", acme));
    QVERIFY(buffer.setitem(1, "company_cd", "AM1"));

    // Another workstation enters the same company meanwhile.
    Observer other;
    QVERIFY(other.connect(db));
    // The write is begun and committed explicitly on the other connection, so the name is already
    // taken when the window saves.
    QVERIFY2(other.connection.beginWrite(), lastErrorOf(other.connection).constData());
    QVERIFY(execOn(other.connection, QStringLiteral("INSERT INTO company_db (company_nm, company_cd) "
                                                    "VALUES ('Acme Mutual', 'OTHER')")));
    QVERIFY(other.connection.commit());

    QTest::mouseClick(entry.saveButton(), Qt::LeftButton);
    QTRY_COMPARE(messages.shown.size(), 1);
    // Gives a close that might still be queued the chance to run, so that the visibility check
    // after it means something.
    QCoreApplication::processEvents();
    QVERIFY(entry.isVisible());
    QCOMPARE(buffer.rowcount(), 1L);
    // The row has to stay NewModified: that status is what makes the next save insert it. The
    // second save below relies on this, with only the name changed.
    QCOMPARE(buffer.getitemstatus(1), DataViewBuffer::RowStatus::NewModified);
    QCOMPARE(buffer.getitemstring(1, "company_nm"), acme);
    QCOMPARE(buffer.getitemstring(1, "company_cd"), QStringLiteral("AM1"));
    QCOMPARE(storedCompanies(other.connection), QStringList{"Acme Mutual/OTHER/null/null"});

    // Under a name of its own, the same entry saves.
    QVERIFY(buffer.setitem(1, "company_nm", QStringLiteral("Acme Mutual of Pierre")));
    QTest::mouseClick(entry.saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!entry.isVisible());
    // Still the one message of the refused save, so the second save reported nothing.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(storedCompanies(other.connection),
             (QStringList{"Acme Mutual/OTHER/null/null", "Acme Mutual of Pierre/AM1/null/null"}));
}

void CompanyWindowsTest::firstRunFailedCommitKeepsEntries()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    Connection sqlca;
    db.configure(sqlca);
    // Set before connect, as the driver takes its options when the connection opens. The commit
    // then gives up after 200 milliseconds, well within the time QTRY_COMPARE waits.
    sqlca.DbParm = QStringLiteral("QSQLITE_BUSY_TIMEOUT=200");
    QCOMPARE(sqlca.connect(), 0);
    RecordingMessages messages;
    w_comp_info_org entry(sqlca);
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    DataViewBuffer &buffer = entry.form()->buffer();
    QVERIFY(buffer.setitem(1, "company_nm", acme));

    // Without a write-ahead log a commit waits for every reader; this one
    // stays past the busy timeout.
    Observer reader;
    QVERIFY(reader.connect(db));
    // In SQLite a plain BEGIN takes no lock; the SELECT takes the shared one, and the open
    // transaction keeps it. Without the BEGIN the lock would go as soon as the query in execOn is
    // destroyed.
    QVERIFY(execOn(reader.connection, QStringLiteral("BEGIN")));
    QVERIFY(execOn(reader.connection, QStringLiteral("SELECT count(*) FROM company_db")));

    QTest::mouseClick(entry.saveButton(), Qt::LeftButton);
    QTRY_COMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("could not be committed")),
             qPrintable(messages.shown.first().text));
    QCoreApplication::processEvents();
    QVERIFY(entry.isVisible());
    QCOMPARE(buffer.getitemstatus(1), DataViewBuffer::RowStatus::NewModified);
    QCOMPARE(buffer.getitemstring(1, "company_nm"), acme);

    // Ends the read, which frees the way for the second save. The table is still empty at this
    // point, so the failed commit left nothing behind for others to see.
    QVERIFY(execOn(reader.connection, QStringLiteral("COMMIT")));
    QCOMPARE(storedCompanies(reader.connection), QStringList{});
    QTest::mouseClick(entry.saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!entry.isVisible());
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(storedCompanies(reader.connection), QStringList{"Acme Mutual/null/null/null"});
}

QTEST_MAIN(CompanyWindowsTest)
#include "tst_CompanyWindows.moc"
