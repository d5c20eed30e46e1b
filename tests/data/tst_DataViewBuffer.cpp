/*
 * Checks DataViewBuffer as an editable copy of database rows: retrieve fills it, setitem,
 * insertrow and deleterow record pending changes, and update writes them into the open
 * transaction. Each row carries a status and its stored values, and these decide which statement
 * is written and which key finds the row. A failed update must undo its own statements, keep the
 * pending changes and show one message, which RecordingMessages captures instead of opening a
 * window. saveBuffers goes further: it commits, and it makes a lost connection again. The later
 * tests use buffers without a database to check entry rules, computed fields, row numbers,
 * searching and import.
 */
#include "data/BufferSave.h"
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "data/DataViewImporter.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

class DataViewBufferTest : public QObject
{
    Q_OBJECT

private slots:
    void updateWritesByOriginalKey_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void updateWritesByOriginalKey();
    void deleteOfAnEditedRowIsWritten_data();
    void deleteOfAnEditedRowIsWritten();
    void failedUpdateKeepsEverything_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedUpdateKeepsEverything();
    void updateOfVanishedRowFails_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void updateOfVanishedRowFails();
    void lostConnectionIsMadeAgain_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void lostConnectionIsMadeAgain();
    void failedReconnectIsTold();
    void keyNamingSeveralRowsWritesNothing_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void keyNamingSeveralRowsWritesNothing();
    void metacharactersStoredLiterally_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void metacharactersStoredLiterally();
    void failedRetrievalKeepsRowsAndTransaction_data()
    {
        TestDatabase::addBackendColumn();
        TestDatabase::addBackendRows();
    }
    void failedRetrievalKeepsRowsAndTransaction();
    void nullsTravel_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void nullsTravel();

    void operatorEntry_data();
    void operatorEntry();
    void programValues_data();
    void programValues();
    void productionAndTotalsSkipNulls();
    void rowNumbering();
    void findComparesValues();
    void importIsAllOrNothing();
};

namespace {

// These three values form the retrieval key of the history grid. The number has 12 characters, the
// most that producer_info takes.
const QString ssn = QStringLiteral("123456789012");
const QString state = QStringLiteral("46");
const QString county = QStringLiteral("017");

// The producer the crop years belong to.
bool insertProducer(TestDatabase &db)
{
    return db.exec(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code) VALUES ('%1', '%2', "
                                  "'%3')")
                       .arg(ssn, state, county));
}

// The liability is pasted in without quotes, so it must be the text of an SQL number. The first
// arg call fills %1; the second fills the remaining four markers in one pass, so a percent sign in
// a value is not taken for a marker.
bool insertHistory(TestDatabase &db, int year, const QString &liability)
{
    return db.exec(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, "
                                  "liability) VALUES (%1, '%2', '%3', '%4', '041', %5)")
                       .arg(year)
                       .arg(ssn, state, county, liability));
}

// Three stored years, 1999 to 2001, for updates to work on.
bool insertThreeYears(TestDatabase &db)
{
    return insertProducer(db) && insertHistory(db, 1999, "100.10") && insertHistory(db, 2000, "200.20")
           && insertHistory(db, 2001, "300.30");
}

// year -> liability text of the producer's rows, as the connection sees them.
QMap<int, QString> storedHistory(Connection &connection)
{
    // The map sorts by year, so the query needs no ORDER BY. Two rows of the same year would fall
    // together into one entry, so this helper cannot show duplicates.
    QMap<int, QString> rows;
    QSqlQuery query(connection.database());
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    query.prepare(QStringLiteral("SELECT year, liability FROM farm_info WHERE ssn_taxid = ? AND stat_code = ? "
                                 "AND county_code = ?"));
    query.addBindValue(ssn);
    query.addBindValue(state);
    query.addBindValue(county);
    // A failure becomes an entry with the key -1 and the error text as its value. No expected map
    // contains that key, so the comparison fails and its output shows the reason.
    if (!query.exec())
        return {{-1, query.lastError().text()}};
    while (query.next())
        rows.insert(query.value(0).toInt(), SqlValue::toDecimal(query.value(1), 2).toString());
    return rows;
}

// The buffer works on the fixture's connection. The tests declare the database before the buffer,
// so the buffer is destroyed first.
std::unique_ptr<DataViewBuffer> history(TestDatabase &db)
{
    auto buffer = std::make_unique<DataViewBuffer>(Definitions::d_farm_info());
    buffer->settransobject(db.connection());
    return buffer;
}

// A history grid with rows of its own, not bound to any database.
std::unique_ptr<DataViewBuffer> detachedHistory(int rows)
{
    auto buffer = std::make_unique<DataViewBuffer>(Definitions::d_farm_info());
    // Row 0 means append, and each added row starts with the status New.
    for (int i = 0; i < rows; ++i)
        buffer->insertrow(0);
    return buffer;
}

// Feeds prepared records to an import in place of a file; the path and the error text are ignored.
class ScriptedImporter : public DataViewImporter
{
public:
    QList<QList<CellValue>> records;
    bool readRecords(const QString &, const std::function<bool(const QList<CellValue> &)> &record,
                     QString *) override
    {
        // Stops at the first record the callback refuses but still returns true, since reading
        // itself did not fail. The import has to remember the refusal on its own.
        for (const QList<CellValue> &each : records) {
            if (!record(each))
                break;
        }
        return true;
    }
};

} // namespace

// Lets CellValue be a column of test data. It has to stand outside any namespace and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(CellValue)

void DataViewBufferTest::updateWritesByOriginalKey()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(insertThreeYears(db));
    // Commits the starting rows, so that the second connection further down has something to
    // compare with.
    QVERIFY(db.connection().commit());
    RecordingMessages messages;

    auto grid = history(db);
    QCOMPARE(grid->retrieve(ssn, state, county), 3L);
    QCOMPARE(grid->getitemnumber(1, "year"), std::optional<double>(1999));
    QCOMPARE(grid->getitemdecimal(2, "liability").toString(), QStringLiteral("200.20"));

    // A changed key, a deletion and a new row that takes the freed key.
    QVERIFY(grid->setitem(1, "year", 2005));
    QVERIFY(grid->setitem(1, "liability", Decimal::fromString("150.15")));
    // The row now shows 2005 but still remembers 1999, the key under which the database holds it.
    // The UPDATE must look for 1999, since there is no row 2005 yet.
    QCOMPARE(grid->getitemoriginal(1, "year").toInteger(), std::optional<std::int32_t>(1999));
    QCOMPARE(grid->getitemstatus(1), DataViewBuffer::RowStatus::DataModified);
    // Deleting the row of 2000 moves 2001 up to row 2, which is why the row appended next gets
    // number 3.
    QCOMPARE(grid->deleterow(2), 1);
    const long added = grid->insertrow(0);
    QCOMPARE(added, 3L);
    QCOMPARE(grid->getitemstatus(added), DataViewBuffer::RowStatus::New);
    // The new row takes the key 1999, which row 1 gives up in the same update. The changed key
    // must therefore be written before the insert, or the primary key would refuse the insert.
    for (const auto &[column, value] : {std::pair<QString, CellValue>{"year", 1999}, {"ssn_taxid", ssn},
                                        {"stat_code", state}, {"county_code", county}, {"crop_code", "041"},
                                        {"liability", Decimal::fromString("9.99")}})
        QVERIFY(grid->setitem(added, column, value));
    // The first value set turns New into NewModified, which marks a row with something to insert.
    QCOMPARE(grid->getitemstatus(added), DataViewBuffer::RowStatus::NewModified);

    QCOMPARE(grid->update(), 1);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.value(0).text));
    // 1999 is the new row, 2005 is the former 1999 with its changed liability, 2000 is deleted and
    // 2001 was not touched.
    const QMap<int, QString> expected{{1999, "9.99"}, {2001, "300.30"}, {2005, "150.15"}};
    QCOMPARE(storedHistory(db.connection()), expected);
    // A successful update clears the pending state: no deletions or changes remain, and a second
    // update would not write them again.
    QCOMPARE(grid->deletedcount(), 0L);
    QCOMPARE(grid->modifiedcount(), 0L);
    for (long row = 1; row <= grid->rowcount(); ++row)
        QCOMPARE(grid->getitemstatus(row), DataViewBuffer::RowStatus::NotModified);
    // The written values become the new originals. If 1999 were kept, the next update of this row
    // would change the new row that now holds that key.
    QCOMPARE(grid->getitemoriginal(1, "year").toInteger(), std::optional<std::int32_t>(2005));

    // Nothing was committed: another connection still sees the rows as they were.
    Connection observer;
    db.configure(observer);
    QCOMPARE(observer.connect(), 0);
    const QMap<int, QString> committed{{1999, "100.10"}, {2000, "200.20"}, {2001, "300.30"}};
    // The observer still finds the three committed rows, since update writes but leaves the commit
    // to its caller.
    QCOMPARE(storedHistory(observer), committed);

    // The written rows are found again by their new keys.
    QVERIFY(grid->setitem(1, "liability", Decimal::fromString("151")));
    QCOMPARE(grid->update(), 1);
    QCOMPARE(storedHistory(db.connection()).value(2005), QStringLiteral("151.00"));
}

// Each backend runs two cases, an edited value and an edited key, because a deletion has to find
// the stored row in spite of either.
void DataViewBufferTest::deleteOfAnEditedRowIsWritten_data()
{
    TestDatabase::addBackendColumn();
    QTest::addColumn<QString>("column");
    QTest::addColumn<CellValue>("value");
    for (const QString &backend : TestDatabase::backends()) {
        const QByteArray name = backend.toUtf8();
        QTest::addRow("a value edited/%s", name.constData())
            << backend << QStringLiteral("liability") << CellValue(Decimal::fromString("250.25"));
        QTest::addRow("the key edited/%s", name.constData()) << backend << QStringLiteral("year") << CellValue(2005);
    }
}

void DataViewBufferTest::deleteOfAnEditedRowIsWritten()
{
    QFETCH(QString, backend);
    QFETCH(QString, column);
    QFETCH(CellValue, value);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(insertThreeYears(db));
    QVERIFY(db.connection().commit());
    RecordingMessages messages;

    // The operator changes the year 2000 row, then deletes it before saving.
    auto grid = history(db);
    QCOMPARE(grid->retrieve(ssn, state, county), 3L);
    // For the edited key, row 2 shows 2005 while the database holds 2000. The DELETE must use the
    // original, or it would match nothing and leave the row in place.
    QVERIFY(grid->setitem(2, column, value));
    QCOMPARE(grid->getitemstatus(2), DataViewBuffer::RowStatus::DataModified);
    QCOMPARE(grid->deleterow(2), 1);
    // An edited row that came from the database still counts as a deletion to write. Had the edit
    // made it look like a new row, it would vanish from the grid and stay stored.
    QCOMPARE(grid->deletedcount(), 1L);

    QCOMPARE(grid->update(), 1);
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.value(0).text));
    const QMap<int, QString> expected{{1999, "100.10"}, {2001, "300.30"}};
    QCOMPARE(storedHistory(db.connection()), expected);
    QCOMPARE(grid->deletedcount(), 0L);
}

void DataViewBufferTest::failedUpdateKeepsEverything()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // These rows are left uncommitted on purpose. Undoing the failed update by rolling back the
    // whole transaction would remove them too, and the comparison below would show it.
    QVERIFY(insertThreeYears(db));
    RecordingMessages messages;
    auto grid = history(db);
    QCOMPARE(grid->retrieve(ssn, state, county), 3L);

    // The delete and the update would succeed; the insert repeats the key 2000.
    QCOMPARE(grid->deleterow(3), 1);
    QVERIFY(grid->setitem(1, "liability", Decimal::fromString("111.11")));
    // After the deletion the grid holds 1999 and 2000, so the new row is row 3. It repeats the key
    // 2000, which is still stored.
    const long added = grid->insertrow(0);
    for (const auto &[column, value] : {std::pair<QString, CellValue>{"year", 2000}, {"ssn_taxid", ssn},
                                        {"stat_code", state}, {"county_code", county}})
        QVERIFY(grid->setitem(added, column, value));
    // Taken just before the update, so it includes the uncommitted starting rows but none of the
    // pending changes.
    const QMap<int, QString> before = storedHistory(db.connection());

    QCOMPARE(grid->update(), -1);
    QCOMPARE(storedHistory(db.connection()), before);
    // One failed update shows one message, however many changes were waiting.
    QCOMPARE(messages.shown.size(), 1);
    const Messages::Message shown = messages.shown.first();
    QCOMPARE(shown.title, QStringLiteral("Database Error"));
    QCOMPARE(shown.icon, Messages::Icon::StopSign);
    QVERIFY2(shown.text.contains("farm_info"), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(db.connection().dbErrorCode()), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(db.connection().dbErrorText()), qPrintable(shown.text));
    QVERIFY(!db.connection().dbErrorText().isEmpty());

    // Every pending change is still in the buffer.
    QCOMPARE(grid->rowcount(), 3L);
    QCOMPARE(grid->deletedcount(), 1L);
    QCOMPARE(grid->getitemstatus(1), DataViewBuffer::RowStatus::DataModified);
    QCOMPARE(grid->getitemdecimal(1, "liability").toString(), QStringLiteral("111.11"));
    // The original stays 100.10 next to the pending 111.11. Had the failure moved it forward, the
    // buffer would no longer match the stored row.
    QCOMPARE(grid->getitemoriginal(1, "liability").toText(), QStringLiteral("100.10"));
    QCOMPARE(grid->getitemstatus(2), DataViewBuffer::RowStatus::NotModified);
    QCOMPARE(grid->getitemstatus(3), DataViewBuffer::RowStatus::NewModified);

    // The transaction is usable again (PostgreSQL aborts it on an error until
    // the savepoint is rolled back): mended, the same changes save.
    QVERIFY(grid->setitem(3, "year", 2002));
    QCOMPARE(grid->update(), 1);
    QCOMPARE(messages.shown.size(), 1);
    // 2001 is deleted by the kept deletion, 1999 has its new amount, and the added row has no
    // liability, which reads back as empty text.
    const QMap<int, QString> after{{1999, "111.11"}, {2000, "200.20"}, {2002, ""}};
    QCOMPARE(storedHistory(db.connection()), after);
}

void DataViewBufferTest::keyNamingSeveralRowsWritesNothing()
{
    QFETCH(QString, backend);
    // A table made by hand without its primary key can hold one key twice.
    TestDatabase db(backend, false);
    if (!db.isReady())
        return;
    // The columns are those the history grid works with, since the fixture was built without its
    // schema. Leaving out the primary key is what allows the same row twice.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE farm_info (year INTEGER, ssn_taxid VARCHAR(14), stat_code "
                                   "VARCHAR(2), county_code VARCHAR(3), crop_code VARCHAR(4), liability "
                                   "NUMERIC(14,2), premium NUMERIC(14,2), indemnity NUMERIC(14,2), acres_plt "
                                   "NUMERIC(12,2), yield NUMERIC(10,2))")));
    // Alike in every value too: nothing tells the two rows apart.
    QVERIFY(insertHistory(db, 1999, "100.10"));
    QVERIFY(insertHistory(db, 1999, "100.10"));
    // Reads the amounts into a list, because the map of storedHistory would merge two rows with
    // the same year.
    const auto liabilities = [&db] {
        QSqlQuery query(db.connection().database());
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QStringList stored;
        if (query.exec(QStringLiteral("SELECT liability FROM farm_info ORDER BY liability"))) {
            while (query.next())
                stored << SqlValue::toDecimal(query.value(0), 2).toString();
        }
        return stored;
    };
    const QStringList before{QStringLiteral("100.10"), QStringLiteral("100.10")};
    RecordingMessages messages;
    auto grid = history(db);
    QCOMPARE(grid->retrieve(ssn, state, county), 2L);

    QVERIFY(grid->setitem(1, "liability", Decimal::fromString("555.55")));
    // One UPDATE would change both rows, although the operator edited only one. The update must
    // notice that two rows were affected, undo the change and report it.
    QCOMPARE(grid->update(), -1);
    QCOMPARE(liabilities(), before);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("names 2 rows")),
             qPrintable(messages.shown.first().text));

    // Drops the refused edit, so the second half tests a deletion alone, not one mixed with the
    // earlier change.
    grid->reset();
    QCOMPARE(grid->retrieve(ssn, state, county), 2L);
    QCOMPARE(grid->deleterow(1), 1);
    QCOMPARE(grid->update(), -1);
    // The DELETE would have removed both rows. They are still there, so it was undone in the same
    // way as the UPDATE.
    QCOMPARE(liabilities(), before);
    QCOMPARE(messages.shown.size(), 2);
}

void DataViewBufferTest::lostConnectionIsMadeAgain()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(insertProducer(db));
    QVERIFY(insertHistory(db, 1999, "100.10"));
    QVERIFY(db.connection().commit());
    RecordingMessages messages;
    auto grid = history(db);
    QCOMPARE(grid->retrieve(ssn, state, county), 1L);
    // Written on leaving the header, not yet committed, when the connection goes.
    QVERIFY(grid->setitem(1, "liability", Decimal::fromString("555.55")));
    // The amount is written but not committed, and for the buffer the row is now up to date. If
    // the connection is lost here, the database forgets a change that the buffer no longer counts
    // as pending.
    QCOMPARE(grid->update(), 1);
    // This second change is still pending when the connection goes, so the test covers both a
    // written and an unwritten change.
    QVERIFY(grid->setitem(1, "premium", Decimal::fromString("12.5")));

    // An independent session is needed twice: to end the first one on the server, and later to see
    // what was really committed.
    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);
    if (backend == QLatin1String("postgresql")) {
        // The server ends the session, as when the network drops or the server restarts.
        QSqlQuery pid(db.connection().database());
        // The process number has to be read before the session ends, and from the connection that
        // is to be lost.
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        QSqlQuery terminate(other.database());
        terminate.prepare(QStringLiteral("SELECT pg_terminate_backend(?)"));
        terminate.addBindValue(pid.value(0));
        QVERIFY(terminate.exec());
        // Found lost by the save that meets it, which keeps everything.
        QVERIFY(!saveBuffers(db.connection(), {grid.get()}));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.first().title, QStringLiteral("Database Error"));
        QVERIFY2(messages.shown.first().text.contains(QLatin1String("farm_info"))
                     && messages.shown.first().text.contains(QLatin1String("connection to the database was lost")),
                 qPrintable(messages.shown.first().text));
        // The failed save marks the connection as lost. That mark matters for the next save, which
        // has to connect again before it writes.
        QVERIFY(db.connection().isLost());
    } else {
        // The file's handle fails.
        db.connection().database().close();
    }
    // On either path the buffer itself is untouched, and the pending premium is still there.
    QCOMPARE(grid->getitemdecimal(1, "premium").toString(), QStringLiteral("12.50"));

    // The next save makes the connection again and saves what was kept,
    // the write lost with the old transaction included.
    QVERIFY(saveBuffers(db.connection(), {grid.get()}));
    QVERIFY(!db.connection().isLost());
    // For PostgreSQL the single message is from the first, failed save. For SQLite the closed
    // handle is met and replaced within one save, so the operator sees nothing.
    QCOMPARE(messages.shown.size(), backend == QLatin1String("postgresql") ? 1 : 0);
    // 555.55 was rolled back with the old session, so it can only be here because it was written a
    // second time. Reading through the other connection also proves that saveBuffers committed.
    QCOMPARE(storedHistory(other), (QMap<int, QString>{{1999, "555.55"}}));
    QSqlQuery premium(other.database());
    QVERIFY(premium.exec(QStringLiteral("SELECT premium FROM farm_info")) && premium.next());
    QCOMPARE(SqlValue::toDecimal(premium.value(0), 2).toString(), QStringLiteral("12.50"));
}

void DataViewBufferTest::failedReconnectIsTold()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(insertProducer(db));
    QVERIFY(db.connection().commit());
    RecordingMessages messages;
    auto grid = history(db);
    // No history is stored yet: retrieve returns 0 for an empty result, while -1 is kept for
    // failures.
    QCOMPARE(grid->retrieve(ssn, state, county), 0L);
    const long row = grid->insertrow(0);
    for (const auto &[column, value] : {std::pair<QString, CellValue>{"year", 2001}, {"ssn_taxid", ssn},
                                        {"stat_code", state}, {"county_code", county}})
        QVERIFY(grid->setitem(row, column, value));
    // The handle fails and the file is gone: it cannot be opened again.
    db.connection().database().close();
    QVERIFY(QFile::rename(db.database(), db.database() + QStringLiteral(".moved")));
    // update tries to connect again by itself. With the file moved away that fails, and the
    // message has to name the path so the operator knows what to look for.
    QCOMPARE(grid->update(), -1);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("could not be made again"))
                 && messages.shown.first().text.contains(db.database()),
             qPrintable(messages.shown.first().text));
    // The new row keeps its status through the failed reconnect, so the save below can still
    // insert it.
    QCOMPARE(grid->getitemstatus(row), DataViewBuffer::RowStatus::NewModified);
    // Back in place, the next attempt makes it and saves.
    QVERIFY(QFile::rename(db.database() + QStringLiteral(".moved"), db.database()));
    QVERIFY(saveBuffers(db.connection(), {grid.get()}));
    QCOMPARE(storedHistory(db.connection()).keys(), QList<int>{2001});
}

void DataViewBufferTest::updateOfVanishedRowFails()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(insertProducer(db));
    QVERIFY(insertHistory(db, 1999, "100.10"));
    RecordingMessages messages;
    auto grid = history(db);
    QCOMPARE(grid->retrieve(ssn, state, county), 1L);
    // The row is deleted behind the buffer's back, which still believes that it is stored.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM farm_info")));

    QVERIFY(grid->setitem(1, "liability", Decimal::fromString("5")));
    // An UPDATE that matches no row is not an error in SQL. The buffer has to check how many rows
    // were affected, or the operator's change would be lost without a word.
    QCOMPARE(grid->update(), -1);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.first().text.contains("1999"), qPrintable(messages.shown.first().text));
    QCOMPARE(grid->getitemstatus(1), DataViewBuffer::RowStatus::DataModified);
    // The refused update must not bring the row back as an insert either.
    QVERIFY(storedHistory(db.connection()).isEmpty());
}

void DataViewBufferTest::metacharactersStoredLiterally()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    RecordingMessages messages;
    DataViewBuffer company(Definitions::d_company_info());
    company.settransobject(db.connection());
    QCOMPARE(company.retrieve(), 0L);

    const QString name = QStringLiteral("O'Brien\"; DROP TABLE company_db; --\\%_");
    // Joined into SQL text, this value would close the quotes and add a condition that is true for
    // each row.
    const QString injection = QStringLiteral("x' OR '1'='1");
    const long row = company.insertrow(0);
    QVERIFY(company.setitem(row, "company_nm", name));
    QVERIFY(company.setitem(row, "city_nm", injection));
    // No commit is needed before the retrieve below, since it runs in the same transaction and
    // sees the row just written.
    QCOMPARE(company.update(), 1);

    QCOMPARE(company.retrieve(), 1L);
    QCOMPARE(company.getitemstring(1, "company_nm"), name);
    QCOMPARE(company.getitemstring(1, "city_nm"), injection);
    QCOMPARE(company.find("company_nm", name, 1, company.rowcount()), 1L);
    // The search compares whole values and does not evaluate an expression, so this text finds
    // nothing, although as a condition it would match the row.
    QCOMPARE(company.find("company_nm", injection, 1, company.rowcount()), 0L);

    // The key with its quotes locates the row for an update, too.
    QVERIFY(company.setitem(1, "zip_cd", "57101"));
    // company_nm is part of what locates the row, so the name with its quotes is bound in the
    // WHERE clause of the UPDATE as well.
    QCOMPARE(company.update(), 1);
    QCOMPARE(company.retrieve(), 1L);
    QCOMPARE(company.getitemstring(1, "zip_cd"), QStringLiteral("57101"));
    QVERIFY(messages.shown.isEmpty());

    // A retrieval argument is bound the same way.
    DataViewBuffer counties(Definitions::d_county());
    counties.settransobject(db.connection());
    QVERIFY(db.exec(QStringLiteral("INSERT INTO st_cnty VALUES ('46', 'South Dakota', '017', 'Davison')")));
    // As a bound argument the text is compared with the state code and matches nothing. The plain
    // 46 on the next line finds the county, so the 0 is not due to an empty table.
    QCOMPARE(counties.retrieve(QStringLiteral("46' OR '1'='1")), 0L);
    QCOMPARE(counties.retrieve(QStringLiteral("46")), 1L);
}

void DataViewBufferTest::failedRetrievalKeepsRowsAndTransaction()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(insertProducer(db));
    QVERIFY(insertHistory(db, 1999, "100.10"));
    RecordingMessages messages;
    auto grid = history(db);
    QCOMPARE(grid->retrieve(ssn, state, county), 1L);

    // The query takes three arguments and gets one. The retrieval is refused, and the message
    // lists the names expected, in their order.
    QCOMPARE(grid->retrieve(QStringList{ssn}), -1L);
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown.last().text.contains("ssn_taxid, state_code, county_code"),
             qPrintable(messages.shown.last().text));

    // A definition built by hand whose query names a table that does not exist, so the failure
    // comes from the database itself and not from the argument check.
    DataViewDefinition broken;
    broken.name = QStringLiteral("d_broken");
    broken.query = QStringLiteral("SELECT state_code FROM no_such_table");
    broken.columns = {DataViewColumn::text("state_code", 2)};
    DataViewBuffer list(broken);
    list.settransobject(db.connection());
    QCOMPARE(list.retrieve(), -1L);
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.last().title, QStringLiteral("Database Error"));
    QVERIFY2(messages.shown.last().text.contains("no_such_table"), qPrintable(messages.shown.last().text));

    // The buffer kept its rows, and the open transaction still works.
    QCOMPARE(grid->rowcount(), 1L);
    // On PostgreSQL this insert would be refused if the failed SELECT had left the transaction
    // aborted.
    QVERIFY(insertHistory(db, 2000, "1"));
    // 2 counts the new row as well as 1999, which was never committed: the failed retrieval did
    // not roll back earlier work.
    QCOMPARE(grid->retrieve(ssn, state, county), 2L);
}

void DataViewBufferTest::nullsTravel()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(insertProducer(db));
    RecordingMessages messages;
    auto grid = history(db);
    const long row = grid->insertrow(0);
    QVERIFY(grid->setitem(row, "year", 2003));
    QVERIFY(grid->setitem(row, "ssn_taxid", ssn));
    QVERIFY(grid->setitem(row, "stat_code", state));
    QVERIFY(grid->setitem(row, "county_code", county));
    QVERIFY(grid->setitem(row, "acres_plt", Decimal::fromString("40.5")));
    // Only the key and the acreage are set, so the other columns must be written as NULL and not
    // as zero or empty text.
    QCOMPARE(grid->update(), 1);
    QCOMPARE(grid->retrieve(ssn, state, county), 1L);
    QCOMPARE(grid->getitemdecimal(1, "acres_plt").toString(), QStringLiteral("40.50"));
    for (const char *column : {"liability", "premium", "indemnity", "yield", "crop_code"}) {
        QVERIFY2(grid->getitem(1, column).isNull(), column);
        // A null gives an empty optional and not 0, so callers can tell no amount from an amount
        // of zero.
        QVERIFY(!grid->getitemnumber(1, column).has_value());
    }
    // isNull is stricter than isEmpty: a null text column must give a null string, not one of
    // length zero.
    QVERIFY(grid->getitemstring(1, "crop_code").isNull());
    QVERIFY(messages.shown.isEmpty());
}

void DataViewBufferTest::operatorEntry_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");  // "<null>" for null
    QTest::addColumn<QString>("message"); // part of the refusal shown

    QTest::newRow("liability negative") << "liability" << "-5" << false << "" << "You must enter 0 or a number > 0";
    // At two places -0.004 rounds to zero. The rule must therefore look at the number as typed,
    // before rounding, or this negative entry would be accepted.
    QTest::newRow("liability negative below a cent")
        << "liability" << "-0.004" << false << "" << "You must enter 0 or a number > 0";
    // Clearing the field is a valid entry and stores null, while a typed 0 is stored as 0.00.
    // Blanks alone count as cleared.
    QTest::newRow("liability cleared") << "liability" << "" << true << "<null>" << "";
    QTest::newRow("liability blank") << "liability" << "  " << true << "<null>" << "";
    QTest::newRow("liability zero") << "liability" << "0" << true << "0.00" << "";
    QTest::newRow("liability amount") << "liability" << "1250" << true << "1250.00" << "";
    QTest::newRow("liability text") << "liability" << "12a" << false << "" << "Liability takes a number; \"12a\"";
    // The rule against negative amounts belongs to the liability column and not to money in
    // general, so a premium of -5 is accepted.
    QTest::newRow("premium negative allowed") << "premium" << "-5" << true << "-5.00" << "";
    QTest::newRow("year fraction") << "year" << "1999.5" << false << "" << "Year takes a whole number";
}

void DataViewBufferTest::operatorEntry()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    RecordingMessages messages;
    auto grid = detachedHistory(1);
    // 77 is a known starting value, so a refused entry can be shown to leave it alone and a
    // cleared one to remove it.
    QVERIFY(grid->setitem(1, column, Decimal(77)));
    // The spy is created after the 77 is set, so it counts only the signal of the operator's
    // entry.
    QSignalSpy changes(grid.get(), &DataViewBuffer::itemChanged);

    const DataViewBuffer::ItemResult result = grid->setitemFromOperator(1, column, typed);
    QCOMPARE(result.accepted, accepted);
    if (accepted) {
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(changes.size(), 1);
        const CellValue value = grid->getitem(1, column);
        if (stored == QLatin1String("<null>"))
            QVERIFY(value.isNull());
        else
            QCOMPARE(value.toText(), stored);
    } else {
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown.first().text.contains(message), qPrintable(messages.shown.first().text));
        // The caller gets the same text that the operator was shown.
        QCOMPARE(result.message, messages.shown.first().text);
        QCOMPARE(changes.size(), 0);
        // A refusal keeps the old value and sends no change signal. Comparing with == goes by
        // value, so it also serves year, which has no decimal places.
        QVERIFY(grid->getitemdecimal(1, column) == Decimal(77));
    }
}

void DataViewBufferTest::programValues_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("column");
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");

    // Both sides of the limit are tested: 14 characters fit into the column and the 15 of the next
    // row do not. Wide text is refused, never cut.
    QTest::newRow("text at its width") << "d_farm_info" << "ssn_taxid" << CellValue("12345678901234") << true
                                       << "12345678901234" << "";
    QTest::newRow("text too wide") << "d_farm_info" << "ssn_taxid" << CellValue("123456789012345") << false << ""
                                   << "ssn_taxid takes at most 14 characters; \"123456789012345\" has 15.";
    // 13 characters would fit ssn_taxid in d_farm_info but not in d_producer_info. Widths belong
    // to the definition, not to the column name.
    QTest::newRow("producer key narrower") << "d_producer_info" << "ssn_taxid" << CellValue("1234567890123")
                                           << false << "" << "SSN or Tax ID takes at most 12 characters";
    QTest::newRow("text into a number") << "d_farm_info" << "yield" << CellValue("lots") << false << ""
                                        << "Yield takes a number; \"lots\" is not one.";
    // Text is accepted for a number column if it reads as a number. Blanks around it are dropped,
    // and 142.5 is stored at two places.
    QTest::newRow("numeric text into a number") << "d_farm_info" << "yield" << CellValue(" 142.5 ") << true
                                                << "142.50" << "";
    QTest::newRow("places rounded half away") << "d_farm_info" << "acres_plt" << CellValue(Decimal::fromString("2.345"))
                                              << true << "2.35" << "";
    // As a double the sum is slightly above 0.3. Rounding to the two places of the column removes
    // the error before the value is kept.
    QTest::newRow("grid double made exact") << "d_farm_info" << "acres_plt" << CellValue(0.1 + 0.2) << true
                                            << "0.30" << "";
    QTest::newRow("computed field") << "d_farm_info" << "production" << CellValue(1) << false << ""
                                    << "production is computed from acres_plt * yield";
    QTest::newRow("unknown column") << "d_farm_info" << "acres" << CellValue(1) << false << ""
                                    << "d_farm_info has no column acres.";
    // Eight digits before the point and two after it are the most this column holds.
    QTest::newRow("largest yield that fits") << "d_farm_info" << "yield" << CellValue("99999999.99") << true
                                             << "99999999.99" << "";
    QTest::newRow("number too large for its column")
        << "d_currates" << "coverage" << CellValue("2024") << false << ""
        << "takes at most 3 digits before the point; \"2024\" has more.";
    // The number has 13 digits before the point against 12 allowed. The sign does not count as a
    // digit, but it does not excuse the size either.
    QTest::newRow("negative number too large") << "d_farm_info" << "liability" << CellValue("-1000000000000") << false
                                               << "" << "Liability takes at most 12 digits before the point";
    QTest::newRow("telephone masked form fits") << "d_agency_info" << "agency_ph" << CellValue("(605)555-1234")
                                                << true << "(605)555-1234" << "";
}

void DataViewBufferTest::programValues()
{
    QFETCH(QString, definition);
    QFETCH(QString, column);
    QFETCH(CellValue, value);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    RecordingMessages messages;
    DataViewBuffer buffer(Definitions::byName(definition));
    QCOMPARE(buffer.insertrow(0), 1L);

    const DataViewBuffer::ItemResult result = buffer.setitem(1, column, value);
    QCOMPARE(result.accepted, accepted);
    QVERIFY(messages.shown.isEmpty()); // the program's own values are not the operator's to hear about
    if (accepted) {
        QCOMPARE(buffer.getitemstring(1, column), stored);
        QCOMPARE(buffer.getitemstatus(1), DataViewBuffer::RowStatus::NewModified);
    } else {
        QVERIFY2(result.message.contains(message), qPrintable(result.message));
        // A refused value leaves no trace: the cell stays null and the row does not become
        // NewModified.
        QCOMPARE(buffer.getitemstatus(1), DataViewBuffer::RowStatus::New);
        QVERIFY(buffer.getitem(1, column).isNull());
    }
    // There is only one row, so row 2 is refused whatever the column and value.
    QCOMPARE(buffer.setitem(2, column, value).accepted, false);
}

void DataViewBufferTest::productionAndTotalsSkipNulls()
{
    auto grid = detachedHistory(4);
    // Acres and yield for four rows. An empty text becomes a null Decimal, so rows 2 and 3 each
    // lack one factor and have no production.
    const QList<std::pair<const char *, const char *>> rows{{"10", "100.5"}, {"", "50"}, {"5", ""}, {"2.5", "40"}};
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY(grid->setitem(i + 1, "acres_plt", Decimal::fromString(rows[i].first)));
        QVERIFY(grid->setitem(i + 1, "yield", Decimal::fromString(rows[i].second)));
    }
    QVERIFY(grid->getitemdecimal(1, "production") == Decimal::fromString("1005"));
    QVERIFY(grid->getitem(2, "production").isNull());
    QVERIFY(grid->getitem(3, "production").isNull());
    QCOMPARE(grid->getitemdisplay(2, "production").text, QString());
    QCOMPARE(grid->getitemdisplay(1, "production").text, QStringLiteral("1,005.00"));
    // 2.5 acres times 40 gives 100.
    QCOMPARE(grid->getitemnumber(4, "production"), std::optional<double>(100));

    // The sum of 1005 and 100; the two rows without production are skipped and do not make the
    // total null. The acreage total below still counts row 3: 10 + 5 + 2.5 = 17.5.
    QCOMPARE(grid->totaldisplay("production_total").text, QStringLiteral("1,105.00"));
    QCOMPARE(grid->totaldisplay("acres_plt_total").text, QStringLiteral("17.50"));
    // No row has a liability: the total is empty, not zero.
    QVERIFY(grid->total("liability_total").isNull());
    QCOMPARE(grid->totaldisplay("liability_total").text, QString());

    // Computed fields and totals follow their inputs.
    QVERIFY(grid->setitem(2, "acres_plt", Decimal(2)));
    // Row 2 now has 2 acres at a yield of 50, which adds 100 to the former 1105.
    QVERIFY(grid->total("production_total") == Decimal::fromString("1205"));
    // setitem takes a negative liability; the refusal seen for typed entries applies to the
    // operator's input only.
    QVERIFY(grid->setitem(1, "liability", Decimal::fromString("-20")));
    QVERIFY(grid->setitem(2, "liability", Decimal::fromString("5.5")));
    const FormattedText total = grid->totaldisplay("liability_total");
    // -20 plus 5.5 is -14.5, shown in parentheses. The total stays uncoloured while the negative
    // amount in row 1 is red, so the two formats are separate.
    QCOMPARE(total.text, QStringLiteral("($14.50)"));
    QVERIFY(!total.red);
    QVERIFY(grid->getitemdisplay(1, "liability").red);
}

void DataViewBufferTest::rowNumbering()
{
    auto grid = detachedHistory(0);
    QCOMPARE(grid->getrow(), 0L);
    QCOMPARE(grid->insertrow(0), 1L);
    QCOMPARE(grid->getrow(), 1L); // the first row of an empty buffer becomes current
    QCOMPARE(grid->insertrow(0), 2L);
    QCOMPARE(grid->getrow(), 1L);
    QVERIFY(grid->setitem(1, "year", 2001));
    QVERIFY(grid->setitem(2, "year", 2002));
    // A row number above 0 inserts before that row. The years now read 2000, 2001, 2002, and the
    // former rows have moved down by one.
    QCOMPARE(grid->insertrow(1), 1L);
    QVERIFY(grid->setitem(1, "year", 2000));
    // A position beyond the rows is refused with -1 and does not append.
    QCOMPARE(grid->insertrow(5), -1L);
    QCOMPARE(grid->rowcount(), 3L);

    QCOMPARE(grid->setrow(3), 1);
    // A refused setrow leaves the current row where it was, as the next line checks.
    QCOMPARE(grid->setrow(4), -1);
    QCOMPARE(grid->getrow(), 3L);
    QCOMPARE(grid->deleterow(0), 1); // the current row, 2002
    QCOMPARE(grid->rowcount(), 2L);
    // The last row was current and is gone, so the new last row becomes current instead of a
    // number past the end.
    QCOMPARE(grid->getrow(), 2L);
    QCOMPARE(grid->getitemnumber(2, "year"), std::optional<double>(2001));
    // New rows were never in the database: nothing to delete there.
    QCOMPARE(grid->deletedcount(), 0L);
    QCOMPARE(grid->deleterow(9), -1);

    // Row 0 stands for each row, both when selecting and when clearing the selection.
    QCOMPARE(grid->selectrow(0, true), 1);
    QVERIFY(grid->isSelected(1) && grid->isSelected(2));
    QCOMPARE(grid->selectrow(1, false), 1);
    QVERIFY(!grid->isSelected(1) && grid->isSelected(2));
    QCOMPARE(grid->selectrow(0, false), 1);
    QVERIFY(!grid->isSelected(2));

    QCOMPARE(grid->setcolumn(6), 1);
    QCOMPARE(grid->getcolumnname(), QStringLiteral("liability"));
    // Column numbers start at 1. One beyond the last is refused, and the current column stays on
    // liability.
    QCOMPARE(grid->setcolumn(11), -1);
    QCOMPARE(grid->getcolumnname(), QStringLiteral("liability"));

    grid->setClickedRow(2);
    QCOMPARE(grid->getclickedrow(), 2L);
    // A clicked row that does not exist is stored as 0, meaning none, so callers never get a
    // number they cannot use.
    grid->setClickedRow(7);
    QCOMPARE(grid->getclickedrow(), 0L);

    QCOMPARE(grid->text("aph_t"), QStringLiteral("APH"));
    QVERIFY(grid->setText("aph_t", "142"));
    QCOMPARE(grid->text("aph_t"), QStringLiteral("142"));
    // Only a text that the definition contains can be changed; an unknown name returns false and
    // creates nothing.
    QVERIFY(!grid->setText("no_such_text", "x"));
    QVERIFY(grid->isVisible("year") && !grid->isVisible("crop_code"));
    QVERIFY(grid->setVisible("year", false));
    QVERIFY(!grid->isVisible("year"));
}

void DataViewBufferTest::findComparesValues()
{
    auto grid = detachedHistory(4);
    const QList<int> years{1999, 2000, 2001, 2000};
    for (int i = 0; i < years.size(); ++i)
        QVERIFY(grid->setitem(i + 1, "year", years[i]));
    QVERIFY(grid->setitem(2, "stat_code", "46"));
    QVERIFY(grid->setitem(3, "liability", Decimal::fromString("12.5")));

    QCOMPARE(grid->find("year", 2000, 1, 4), 2L);
    // The start row is included in the search, so starting at 3 skips the match in row 2 and finds
    // the one in row 4.
    QCOMPARE(grid->find("year", 2000, 3, 4), 4L);
    QCOMPARE(grid->find("year", 2000, 4, 1), 4L); // backwards
    QCOMPARE(grid->find("year", 2000, 3, 1), 2L); // backwards, past row 3 to row 2 (row 4 lies ahead)
    QCOMPARE(grid->find("year", 2000, 3, 3), 0L);
    // Text is compared with a number column by value, and an end beyond the last row is treated as
    // the last row.
    QCOMPARE(grid->find("year", "2001", 1, 99), 3L);
    // 12.5 and 12.50 are the same number, so the count of decimal places does not matter.
    QCOMPARE(grid->find("liability", Decimal::fromString("12.50"), 1, 4), 3L);
    QCOMPARE(grid->find("stat_code", "46", 1, 4), 2L);
    // The whole value must match: 4 is not found in 46.
    QCOMPARE(grid->find("stat_code", "4", 1, 4), 0L);
    QCOMPARE(grid->find("stat_code", CellValue(), 1, 4), 0L); // null equals nothing
    QCOMPARE(grid->find("stat_code", "46' OR '1'='1", 1, 4), 0L);
}

void DataViewBufferTest::importIsAllOrNothing()
{
    RecordingMessages messages;
    DataViewBuffer rates(Definitions::d_currates());
    // No importer has been set and the file does not exist. The result is -1 with a message, not
    // 0, which would read as an empty file.
    QCOMPARE(rates.importfile("/nowhere/currates.dbf"), -1L);
    QCOMPARE(messages.shown.size(), 1);

    auto importer = std::make_shared<ScriptedImporter>();
    // The values stand in the column order of d_currates, because records carry no column names.
    const QList<CellValue> good{"46", "017", 2024, "026", "003", Decimal::fromString("0.75"), "R05",
                                Decimal::fromString("0"), Decimal::fromString("99.999"), Decimal::fromString("0.058")};
    QList<CellValue> tooWide = good;
    tooWide[0] = "466";
    // The bad record stands in the middle: the first has already been accepted when the second is
    // refused, so it must be taken back.
    importer->records = {good, tooWide, good};
    rates.setImporter(importer);
    QCOMPARE(rates.importfile("/data/currates.dbf"), -1L);
    QCOMPARE(rates.rowcount(), 0L);
    QCOMPARE(messages.shown.size(), 2);
    // Records are counted from 1, and the message names the file and the record so the operator
    // can find the bad line.
    QVERIFY2(messages.shown.last().text.contains("record 2") && messages.shown.last().text.contains("currates.dbf"),
             qPrintable(messages.shown.last().text));

    // The buffer shares the importer, so changing its records here is enough for the second
    // attempt. The two records are alike and both are accepted, since the import does not look for
    // duplicates.
    importer->records = {good, good};
    QCOMPARE(rates.importfile("/data/currates.dbf"), 2L);
    QCOMPARE(rates.rowcount(), 2L);
    // Imported rows count as new rows with values, like rows typed in by hand, so a later update
    // would insert them.
    QCOMPARE(rates.getitemstatus(2), DataViewBuffer::RowStatus::NewModified);
    QCOMPARE(rates.getitemstring(2, "rate"), QStringLiteral("0.058"));
    QCOMPARE(rates.getitemstring(2, "coverage"), QStringLiteral("0.75"));
}

QTEST_GUILESS_MAIN(DataViewBufferTest)
#include "tst_DataViewBuffer.moc"
