// The agency sheet: the company code it gives the agencies, its row
// commands and its save.
#include "office/CompanyCode.h"
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewWidget.h"
#include "FakeHost.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "office/w_agency_info.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Drives the agency sheet against a test database, once per backend, and compares three views: the
// sheet's buffer, the messages shown, and what a second connection reads. The second connection
// tells committed changes from those still open on the sheet's own connection. Companies and
// agencies are inserted and committed before a sheet is built, because building it already loads
// the agencies and fills in missing codes. Commands are either posted, which takes effect once
// events are processed, or called directly.
class AgencyWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void companyCodeFromFirstCompany_data();
    void companyCodeFromFirstCompany();
    void openingFillsMissingCodesAtOnce_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void openingFillsMissingCodesAtOnce();
    void insertedAgenciesCarryTheCode_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void insertedAgenciesCarryTheCode();
    void deleteWithoutSaveKeepsAgency_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void deleteWithoutSaveKeepsAgency();
    void refusedSaveKeepsRows_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void refusedSaveKeepsRows();
};

namespace {

// What another program reads of agency_db: "code=company code" per agency, by code.
QStringList storedAgencies(Connection &observer)
{
    QSqlQuery query(observer.database());
    // A failed query comes back as a single "error: " entry, so the caller's comparison fails and
    // prints the database's text.
    if (!query.exec(QStringLiteral("SELECT agency_cd, company_cd FROM agency_db ORDER BY agency_cd")))
        return {QStringLiteral("error: ") + query.lastError().text()};
    QStringList rows;
    // Null is spelled out to keep it apart from an empty code: "N1=null" against "E1=".
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('=')
                    + (query.value(1).isNull() ? QStringLiteral("null") : query.value(1).toString());
    return rows;
}

// The same notation as storedAgencies, but taken from the sheet's buffer, unsaved changes
// included. Rows keep the buffer's order, so a caller that expects them by code sorts the result
// first.
QStringList bufferedCodes(const DataViewBuffer &buffer)
{
    QStringList rows;
    // Buffer rows count from 1, so rowcount() itself is the last valid row.
    for (long row = 1; row <= buffer.rowcount(); ++row) {
        const CellValue code = buffer.getitem(row, "company_cd");
        rows << buffer.getitemstring(row, "agency_cd") + QLatin1Char('=')
                    + (code.isNull() ? QStringLiteral("null") : code.toText());
    }
    return rows;
}

// A connection of its own to the same database. It sees nothing that the sheet's connection has
// written but not committed, which is what the save tests rely on.
struct Observer
{
    Connection connection;
    bool connect(const TestDatabase &db)
    {
        db.configure(connection);
        // connect() reports success as 0, turned here into true.
        return connection.connect() == 0;
    }
};

bool seedCompany(TestDatabase &db)
{
    return db.exec(QStringLiteral("INSERT INTO company_db (company_nm, company_cd) VALUES ('Acme Mutual', 'AM1')"))
           && db.connection().commit();
}

// Runs the commands queued with post(); until then the buffer is unchanged.
void processPostedEvents()
{
    QCoreApplication::processEvents();
}

} // namespace

void AgencyWindowTest::companyCodeFromFirstCompany_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("companies"); // VALUES of company_db (company_nm, company_cd); empty for none
    QTest::addColumn<QString>("code");
    for (const QString &backend : TestDatabase::backends()) {
        // Names the row "backend/tag" and fills in the backend column, then hands the row back so
        // that the caller streams just the companies and the code.
        const auto row = [&](const char *tag) -> QTestData & {
            return QTest::addRow("%s/%s", qPrintable(backend), tag) << backend;
        };
        row("none") << "" << "";
        row("one") << "('Acme Mutual', 'AM1')" << "AM1";
        row("null code") << "('Acme Mutual', NULL)" << "";
        // Entered after the other, first by name.
        row("two") << "('Zenith Crop', 'Z9'), ('Acme Mutual', 'AM1')" << "AM1";
    }
}

void AgencyWindowTest::companyCodeFromFirstCompany()
{
    QFETCH(QString, backend);
    QFETCH(QString, companies);
    QFETCH(QString, code);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // With no companies the statement would end after VALUES and be refused, so the table is left
    // empty instead.
    if (!companies.isEmpty()) {
        QVERIFY(db.exec(QStringLiteral("INSERT INTO company_db (company_nm, company_cd) VALUES ") + companies));
        QVERIFY(db.connection().commit());
    }
    // Names no company_cd, which leaves the sheet a code to fill in.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd) VALUES ('Prairie', 'P1')")));
    QVERIFY(db.connection().commit());

    FakeHost host;
    // The constructor alone loads and fills: row 1 is read right after it, with no show() and no
    // events processed.
    w_agency_info sheet(db.connection(), &host);
    // Empty text, never null: the agency carries a code, if an empty one.
    const CellValue filled = sheet.buffer().getitem(1, "company_cd");
    QVERIFY(!filled.isNull());
    QCOMPARE(filled.toText(), code);
    // The filled code is still uncommitted here; without this commit the observer would not see
    // it.
    QVERIFY(db.connection().commit());
    Observer other;
    QVERIFY(other.connect(db));
    QCOMPARE(storedAgencies(other.connection), QStringList{"P1=" + code});
    QCOMPARE(companyCode(db.connection()), code);
}

void AgencyWindowTest::openingFillsMissingCodesAtOnce()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedCompany(db));
    // Two agencies with null codes, one with an empty code and one with a foreign code. Just the
    // null ones are filled: N1 and S1 become AM1, while E1 stays empty and O1 keeps ZZ.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd, company_cd) VALUES "
                                   "('North', 'N1', NULL), ('Empty', 'E1', ''), ('Other', 'O1', 'ZZ'), "
                                   "('South', 'S1', NULL)")));
    QVERIFY(db.connection().commit());
    Observer other;
    QVERIFY(other.connect(db));

    RecordingMessages messages;
    FakeHost host;
    {
        w_agency_info sheet(db.connection(), &host);
        QCOMPARE(sheet.buffer().rowcount(), 4L);
        QStringList codes = bufferedCodes(sheet.buffer());
        codes.sort();
        QCOMPARE(codes, (QStringList{"E1=", "N1=AM1", "O1=ZZ", "S1=AM1"}));
        // Written at once: nothing of it waits in the form.
        QVERIFY(!sheet.buffer().hasPendingChanges());
        // The filled codes sit in a transaction that is still open on the shared connection.
        QVERIFY(db.connection().isWriting());
        // Closed without a save.
    }
    // Uncommitted until the next save anywhere in the program.
    QCOMPARE(storedAgencies(other.connection), (QStringList{"E1=", "N1=null", "O1=ZZ", "S1=null"}));
    // Closing the sheet neither committed nor rolled back the filled codes, so a commit made by
    // anyone on this connection still publishes them.
    QVERIFY(db.connection().commit());
    QCOMPARE(storedAgencies(other.connection), (QStringList{"E1=", "N1=AM1", "O1=ZZ", "S1=AM1"}));
    QVERIFY(messages.shown.isEmpty());

    // With every code present, opening writes nothing (on SQLite it would
    // take the write lock).
    w_agency_info again(db.connection(), &host);
    QCOMPARE(again.buffer().rowcount(), 4L);
    QVERIFY(!again.buffer().hasPendingChanges());
    if (db.connection().engine() == Connection::Engine::SQLite)
        QVERIFY(!db.connection().isWriting());
}

void AgencyWindowTest::insertedAgenciesCarryTheCode()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedCompany(db));
    RecordingMessages messages;
    FakeHost host;
    w_agency_info sheet(db.connection(), &host);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    DataViewBuffer &buffer = sheet.buffer();
    QCOMPARE(buffer.rowcount(), 0L);

    // Posted commands wait: the row count stays 0 after both calls and goes to 2 once events are
    // processed.
    QVERIFY(sheet.post("ue_insertrow"));
    QVERIFY(sheet.post("ue_insertrow"));
    QCOMPARE(buffer.rowcount(), 0L);
    processPostedEvents();
    QCOMPARE(buffer.rowcount(), 2L);
    // The company code is there before anything is typed; the agency code before the "=" is still
    // empty.
    QCOMPARE(bufferedCodes(buffer), (QStringList{"=AM1", "=AM1"}));
    // The second insert leaves its own row current, with the name as the column to type in first.
    QCOMPARE(buffer.getrow(), 2L);
    QCOMPARE(buffer.getcolumnname(), QStringLiteral("agency_nm"));

    for (long row = 1; row <= 2; ++row) {
        QVERIFY(buffer.setitem(row, "agency_nm", QStringLiteral("Agency %1").arg(row)));
        QVERIFY(buffer.setitem(row, "agency_cd", QStringLiteral("A%1").arg(row)));
    }
    // No commit follows in the test, so the save has to commit by itself for the observer to see
    // A1 and A2.
    QVERIFY(sheet.post("ue_save"));
    processPostedEvents();
    QVERIFY(messages.shown.isEmpty());
    Observer other;
    QVERIFY(other.connect(db));
    QCOMPARE(storedAgencies(other.connection), (QStringList{"A1=AM1", "A2=AM1"}));
}

void AgencyWindowTest::deleteWithoutSaveKeepsAgency()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedCompany(db));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd, company_cd) VALUES "
                                   "('North', 'N1', 'AM1'), ('South', 'S1', 'AM1')")));
    QVERIFY(db.connection().commit());
    RecordingMessages messages;
    FakeHost host;
    Observer other;
    QVERIFY(other.connect(db));
    {
        w_agency_info sheet(db.connection(), &host);
        // ue_deleterow works on the current row, so one is chosen first.
        sheet.buffer().setrow(1);
        QVERIFY(sheet.post("ue_deleterow"));
        processPostedEvents();
        QCOMPARE(sheet.buffer().rowcount(), 1L);
        QCOMPARE(sheet.buffer().getcolumnname(), QStringLiteral("agency_nm"));
    }
    // Commits whatever the closed sheet may have left on the connection. Had the deletion been
    // sent to the database without a save, it would become visible now and the next comparison
    // would fail.
    QVERIFY(db.connection().commit());
    QCOMPARE(storedAgencies(other.connection), (QStringList{"N1=AM1", "S1=AM1"}));

    // Saved, the deletion reaches the database; deleting from an empty form does nothing.
    w_agency_info sheet(db.connection(), &host);
    // Three deletions for two rows: the third meets an empty buffer and has to pass without a
    // message.
    for (int i = 0; i < 3; ++i)
        QVERIFY(sheet.post("ue_deleterow"));
    processPostedEvents();
    QCOMPARE(sheet.buffer().rowcount(), 0L);
    QVERIFY(sheet.post("ue_save"));
    processPostedEvents();
    QCOMPARE(storedAgencies(other.connection), QStringList{});
    QVERIFY(messages.shown.isEmpty());
}

void AgencyWindowTest::refusedSaveKeepsRows()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedCompany(db));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd, company_cd) VALUES "
                                   "('North', 'N1', 'AM1')")));
    QVERIFY(db.connection().commit());
    RecordingMessages messages;
    FakeHost host;
    w_agency_info sheet(db.connection(), &host);
    DataViewBuffer &buffer = sheet.buffer();
    // Gives row 1 a pending update next to the insert of row 2, so that the failing save has a
    // valid change to hold back as well.
    QVERIFY(buffer.setitem(1, "agency_nm", QStringLiteral("North Renamed")));
    // Called directly, not posted, because row 2 has to exist for the next lines.
    sheet.ue_insertrow();
    // Two agencies with the same code.
    QVERIFY(buffer.setitem(2, "agency_nm", QStringLiteral("Twin")));
    QVERIFY(buffer.setitem(2, "agency_cd", QStringLiteral("N1")));

    sheet.ue_save();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().icon, Messages::Icon::StopSign);
    QCOMPARE(buffer.rowcount(), 2L);
    // Both rows keep their pending state after the refusal; that is how the later save still knows
    // to update the first and insert the second.
    QCOMPARE(buffer.getitemstatus(1), DataViewBuffer::RowStatus::DataModified);
    QCOMPARE(buffer.getitemstatus(2), DataViewBuffer::RowStatus::NewModified);
    Observer other;
    QVERIFY(other.connect(db));
    // The renaming of row 1 was valid on its own, yet the observer must still read "North" and no
    // second row: the save takes effect as a whole or not at all.
    QSqlQuery names(other.connection.database());
    QVERIFY(names.exec(QStringLiteral("SELECT agency_nm FROM agency_db")));
    QVERIFY(names.next());
    QCOMPARE(names.value(0).toString(), QStringLiteral("North"));
    QVERIFY(!names.next());

    // Given its own code, the same rows save.
    QVERIFY(buffer.setitem(2, "agency_cd", QStringLiteral("T1")));
    sheet.ue_save();
    // Still the one message from the refused save; the successful one adds none.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(storedAgencies(other.connection), (QStringList{"N1=AM1", "T1=AM1"}));
}

QTEST_MAIN(AgencyWindowTest)
#include "tst_AgencyWindow.moc"
