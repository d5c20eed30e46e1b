// A window's save over several buffers, and what other programs on the same
// database can do to it: a commit that fails, a stale SQLite snapshot, a lock
// held too long.
#include "data/BufferSave.h"
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"
#include "data/SqlValue.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

// Saves a two-buffer worksheet through saveBuffers while a second connection reads, locks, writes
// or ends the session on the same database. Each of these tests seeds and commits one producer,
// retrieves it, edits it, brings about the trouble, and then compares three things: the message
// recorded, the status of the rows, and what storedState reads from the database. The rule behind
// them is that an edit counts as pending unless its write is committed or still held in an open
// transaction, so that a later save can complete it.
class SavingTest : public QObject
{
    Q_OBJECT

private slots:
    void failedCommitKeepsEverything_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedCommitKeepsEverything();
    void failedWriteUndoesTheOtherBuffers_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void failedWriteUndoesTheOtherBuffers();
    void saveAfterAnotherProgramsCommit();
    void lockHeldByAnotherProgram_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void lockHeldByAnotherProgram();
    void serverLimitsLockWaits();
    void writesLostWithTheirTransactionArePendingAgain();
};

namespace {

// Seeding, retrieving and editing share this key, so the new year joins the seeded producer. The
// parts are text, which keeps the leading zero of 017.
const QString ssn = QStringLiteral("123456789012");
const QString state = QStringLiteral("46");
const QString county = QStringLiteral("017");

// The two buffers of a worksheet: the producer header and the crop history.
struct Worksheet
{
    std::unique_ptr<DataViewBuffer> header = std::make_unique<DataViewBuffer>(Definitions::d_producer_info());
    std::unique_ptr<DataViewBuffer> history = std::make_unique<DataViewBuffer>(Definitions::d_farm_info());

    // Both buffers get the same connection, so one commit or rollback covers the header and the
    // history together.
    explicit Worksheet(Connection &connection)
    {
        header->settransobject(connection);
        history->settransobject(connection);
    }
    bool retrieve()
    {
        // Exactly one producer must be found, while a history without rows is accepted. The
        // history is not read when the header is missing.
        return header->retrieve(ssn, state, county) == 1 && history->retrieve(ssn, state, county) >= 0;
    }
    // A changed name and one new history year.
    bool edit()
    {
        if (!header->setitem(1, "last_name", QStringLiteral("Edited")))
            return false;
        const long row = history->insertrow(0);
        // The seeded history holds the year 2000 alone, so the new 2001 normally becomes row 2,
        // the number the tests use. The chain stops at the first value refused and returns false.
        return history->setitem(row, "year", std::int32_t(2001)) && history->setitem(row, "ssn_taxid", ssn)
               && history->setitem(row, "stat_code", state) && history->setitem(row, "county_code", county)
               && history->setitem(row, "liability", Decimal::fromString("300.30"));
    }
    // True only while nothing of the edit counts as written: the changed name and the last history
    // row, the one added by edit(), must both be pending.
    bool keepsTheEdit() const
    {
        return header->getitemstatus(1) == DataViewBuffer::RowStatus::DataModified
               && history->getitemstatus(history->rowcount()) == DataViewBuffer::RowStatus::NewModified
               && header->getitemstring(1, "last_name") == QLatin1String("Edited");
    }
    // The header comes first, an order failedWriteUndoesTheOtherBuffers relies on. The pointers
    // stay owned by the worksheet and are valid only as long as it lives.
    QList<DataViewBuffer *> buffers() const { return {header.get(), history.get()}; }
};

bool seedProducer(TestDatabase &db)
{
    // The state column is state_code here and stat_code in farm_info. The commit at the end runs
    // only if both inserts succeed, and other connections see the rows only after it.
    return db.exec(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code, last_name) "
                                  "VALUES ('%1', '%2', '%3', 'Stored')")
                       .arg(ssn, state, county))
           && db.exec(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, liability) "
                                     "VALUES (2000, '%1', '%2', '%3', 200.20)")
                          .arg(ssn, state, county))
           && db.connection().commit();
}

// What another program sees: the last name and the stored history years.
QString storedState(Connection &observer)
{
    // Gives one line such as "Edited 2000 2001". A failed query or a missing producer comes back
    // as text starting with "error: ", so the comparison in the test shows the reason. No key is
    // asked for, which suffices because the tests store a single producer.
    QSqlQuery query(observer.database());
    if (!query.exec(QStringLiteral("SELECT last_name FROM producer_info")) || !query.next())
        return QStringLiteral("error: ") + query.lastError().text();
    // This local hides the state code constant of the same name for the rest of the function.
    QString state = query.value(0).toString();
    if (!query.exec(QStringLiteral("SELECT year FROM farm_info ORDER BY year")))
        return QStringLiteral("error: ") + query.lastError().text();
    while (query.next())
        state += QLatin1Char(' ') + query.value(0).toString();
    return state;
}

// Runs one statement without committing it, so locks and changes last until the caller commits.
// The failure text goes to the log because the caller's QVERIFY sees only false.
bool execOn(Connection &connection, const QString &statement)
{
    QSqlQuery query(connection.database());
    if (query.exec(statement))
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    return false;
}

} // namespace

// Lets every write succeed and only the commit fail, by a lock in SQLite and a lost session in
// PostgreSQL, then checks that the same worksheet can still be saved.
void SavingTest::failedCommitKeepsEverything()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedProducer(db));
    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);

    Connection sqlca;
    db.configure(sqlca);
    // Qt reads this option when the connection opens, so it must be set before connect(). 200 ms
    // keeps the blocked commit short.
    if (backend == QLatin1String("sqlite"))
        sqlca.DbParm = QStringLiteral("QSQLITE_BUSY_TIMEOUT=200");
    QCOMPARE(sqlca.connect(), 0);
    Worksheet sheet(sqlca);
    QVERIFY(sheet.retrieve());
    QVERIFY(sheet.edit());
    // The header is written when the operator leaves it, without a commit.
    QCOMPARE(sheet.header->update(), 1);
    // NotModified here means written, not committed; the write can still be lost with its
    // transaction.
    QCOMPARE(sheet.header->getitemstatus(1), DataViewBuffer::RowStatus::NotModified);

    if (backend == QLatin1String("sqlite")) {
        // Without a write-ahead log a commit needs every reader gone; another
        // program reading the file holds it off past the busy timeout.
        QVERIFY(execOn(other, QStringLiteral("BEGIN")));
        // In SQLite a plain BEGIN takes no lock yet; this read takes the shared lock, and the open
        // transaction keeps it after the query has ended.
        QVERIFY(execOn(other, QStringLiteral("SELECT count(*) FROM farm_info")));
    } else {
        // The server drops the session at the commit, as when the network fails there.
        QVERIFY(execOn(other, QStringLiteral(
                                  "CREATE FUNCTION drop_session() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$")));
        // Being deferred, the trigger fires at the commit and not at the insert, so the history
        // write succeeds first. It ends the session that inserted the 2001 row.
        QVERIFY(execOn(other, QStringLiteral("CREATE CONSTRAINT TRIGGER drop_at_commit AFTER INSERT ON farm_info "
                                             "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
                                             "drop_session()")));
        // The saving session meets the trigger only once it is committed.
        QVERIFY(other.commit());
    }

    RecordingMessages messages;
    // The header is already marked as written, so the new history year is the only row left to
    // write before the commit fails.
    QVERIFY(!saveBuffers(sqlca, sheet.buffers()));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Database Error"));
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("could not be committed")),
             qPrintable(messages.shown.first().text));
    QVERIFY2(messages.shown.first().text.contains(sqlca.dbErrorCode()), qPrintable(messages.shown.first().text));
    // Row 2 is the year 2001. Its insert went through, but it must stay new until a commit
    // succeeds.
    QCOMPARE(sheet.history->getitemstatus(2), DataViewBuffer::RowStatus::NewModified);
    QCOMPARE(sheet.header->getitemstring(1, "last_name"), QStringLiteral("Edited"));
    // SQLite keeps the transaction that met the lock, with the header's write
    // in it; PostgreSQL lost it, so the header is pending again.
    QCOMPARE(sheet.header->getitemstatus(1), backend == QLatin1String("sqlite")
                                                 ? DataViewBuffer::RowStatus::NotModified
                                                 : DataViewBuffer::RowStatus::DataModified);

    if (backend == QLatin1String("sqlite")) {
        QVERIFY(other.commit());
        // BEGIN was sent as a plain statement, so a plain COMMIT ends it. SQLite refuses COMMIT
        // when no transaction is open, so this line also needs the transaction to have outlasted
        // the commit() above.
        QVERIFY(execOn(other, QStringLiteral("COMMIT")));
        // The reader is gone: the same changes save at the next attempt.
        QVERIFY(saveBuffers(sqlca, sheet.buffers()));
        QCOMPARE(storedState(other), QStringLiteral("Edited 2000 2001"));
        QCOMPARE(sheet.history->getitemstatus(2), DataViewBuffer::RowStatus::NotModified);
        // Still the one message of the failed attempt: the successful save adds none.
        QCOMPARE(messages.shown.size(), 1);
    } else {
        QCOMPARE(storedState(other), QStringLiteral("Stored 2000"));
        // On a fresh session the rows the operator still sees are saved as they stand.
        QVERIFY(execOn(other, QStringLiteral("DROP TRIGGER drop_at_commit ON farm_info")));
        // Until this commit the DROP keeps farm_info locked, and the new session's save would have
        // to wait for it.
        QVERIFY(other.commit());
        Connection reconnected;
        db.configure(reconnected);
        QCOMPARE(reconnected.connect(), 0);
        // Moving the buffers to the new connection must leave rows and statuses alone, since the
        // save below depends on the changes still being pending.
        sheet.header->settransobject(reconnected);
        sheet.history->settransobject(reconnected);
        QVERIFY(saveBuffers(reconnected, sheet.buffers()));
        QVERIFY(other.commit());
        QCOMPARE(storedState(other), QStringLiteral("Edited 2000 2001"));
    }
}

// Makes the second buffer's write fail after the first one succeeded, and checks that the save
// leaves neither a stored change nor a lock behind.
void SavingTest::failedWriteUndoesTheOtherBuffers()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedProducer(db));
    Worksheet sheet(db.connection());
    QVERIFY(sheet.retrieve());
    QVERIFY(sheet.edit());
    // A second new row with the stored year's key: the history write fails
    // after the header was written.
    const long duplicate = sheet.history->insertrow(0);
    // With the rest of the key below, this repeats the seeded row. The history now holds 2000,
    // 2001 and 2000, and only the last breaks the unique key.
    QVERIFY(sheet.history->setitem(duplicate, "year", std::int32_t(2000)));
    QVERIFY(sheet.history->setitem(duplicate, "ssn_taxid", ssn));
    QVERIFY(sheet.history->setitem(duplicate, "stat_code", state));
    QVERIFY(sheet.history->setitem(duplicate, "county_code", county));

    RecordingMessages messages;
    QVERIFY(!saveBuffers(db.connection(), sheet.buffers()));
    QCOMPARE(messages.shown.size(), 1);
    // The message must name the table whose write failed, not the header's.
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("farm_info")), qPrintable(messages.shown.first().text));
    // The header's own write succeeded, so its status must be put back when that write is undone.
    // Otherwise the next save would pass over the changed name.
    QCOMPARE(sheet.header->getitemstatus(1), DataViewBuffer::RowStatus::DataModified);
    QCOMPARE(sheet.history->getitemstatus(duplicate), DataViewBuffer::RowStatus::NewModified);
    // Another program can write while the operator corrects the entries.
    Connection other;
    db.configure(other);
    // A lock left behind by the failed save would then show as a failure after 100 ms, without a
    // long wait.
    if (backend == QLatin1String("sqlite"))
        other.DbParm = QStringLiteral("QSQLITE_BUSY_TIMEOUT=100");
    QCOMPARE(other.connect(), 0);
    // This write needs what the failed save had taken: the file's write lock in SQLite, the
    // producer's row in PostgreSQL. It goes through only if that transaction has ended.
    QVERIFY2(other.beginWrite() && execOn(other, QStringLiteral("UPDATE producer_info SET first_name = 'Other'")),
             lastErrorOf(other).constData());
    QVERIFY(other.commit());
    // The header's write was undone too: nothing of the save is pending or committed.
    QVERIFY(db.connection().commit());
    // The last name is the seeded one and no 2001 is stored. The other program's first name does
    // not appear because storedState reads only the last name.
    QCOMPARE(storedState(db.connection()), QStringLiteral("Stored 2000"));
}

// With a write-ahead log, a SQLite read transaction keeps the snapshot it began with, and it
// cannot turn to writing once another connection has committed. The save must therefore not
// continue in a transaction left open by the retrieve.
void SavingTest::saveAfterAnotherProgramsCommit()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // The switch comes before the seeding because SQLite cannot change to a write-ahead log inside
    // a transaction.
    QVERIFY(db.connection().useWriteAheadLog());
    QVERIFY(seedProducer(db));
    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);

    Worksheet sheet(db.connection());
    QVERIFY(sheet.retrieve());
    // Another program commits after our read...
    QVERIFY(other.beginWrite());
    // 1999 clashes with neither the stored 2000 nor the 2001 added by edit(), so a lost row can
    // only come from the save itself.
    QVERIFY(execOn(other, QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code) "
                                         "VALUES (1999, '%1', '%2', '%3')")
                              .arg(ssn, state, county)));
    QVERIFY(other.commit());

    // ...and our save still starts from what is in the file now.
    RecordingMessages messages;
    QVERIFY(sheet.edit());
    QVERIFY2(saveBuffers(db.connection(), sheet.buffers()), lastErrorOf(db.connection()).constData());
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(storedState(other), QStringLiteral("Edited 1999 2000 2001"));
    // A read sees the other program's rows without any commit of ours.
    QCOMPARE(sheet.history->retrieve(ssn, state, county), 3L);
}

// Blocks a save until its lock timeout runs out, then releases the lock and saves the same
// worksheet again on the same connection.
void SavingTest::lockHeldByAnotherProgram()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(seedProducer(db));
    Connection sqlca;
    db.configure(sqlca);
    // Both backends get a limit of 300 ms, SQLite through Qt's busy timeout and PostgreSQL through
    // a session option added to the parameters it already has. Both take effect only when
    // connecting.
    sqlca.DbParm = backend == QLatin1String("sqlite")
                       ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=300")
                       : db.dbParm() + QStringLiteral(";options='-c lock_timeout=300'");
    QCOMPARE(sqlca.connect(), 0);
    Worksheet sheet(sqlca);
    QVERIFY(sheet.retrieve());
    QVERIFY(sheet.edit());

    // Another program holds the write lock (SQLite) or the producer's row (PostgreSQL).
    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);
    QVERIFY(other.beginWrite());
    // The update stays uncommitted until after the failed save, which keeps the producer's row
    // locked in PostgreSQL.
    QVERIFY(execOn(other, QStringLiteral("UPDATE producer_info SET first_name = 'Other'")));

    RecordingMessages messages;
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!saveBuffers(sqlca, sheet.buffers()));
    // 250 and not 300 leaves room for timer differences, yet still catches a save that gives up
    // without waiting.
    QVERIFY(waited.elapsed() >= 250);
    QCOMPARE(messages.shown.size(), 1);
    // The same 300 ms is worded as "0.3 s" for SQLite and "300ms" for PostgreSQL.
    const QString expectedWait = backend == QLatin1String("sqlite") ? QStringLiteral("waited 0.3 s")
                                                                    : QStringLiteral("waited 300ms");
    QVERIFY2(messages.shown.first().text.contains(expectedWait), qPrintable(messages.shown.first().text));
    // Neither buffer may count as written, whichever statement met the lock.
    QVERIFY(sheet.keepsTheEdit());

    QVERIFY(other.commit());
    // PostgreSQL refuses further statements in a transaction after an error, so this works only if
    // the failed save has rolled back.
    QVERIFY2(saveBuffers(sqlca, sheet.buffers()), lastErrorOf(sqlca).constData());
    QVERIFY(other.commit());
    QCOMPARE(storedState(other), QStringLiteral("Edited 2000 2001"));
}

// Reads the limit on the connection TestDatabase opened, to which this test adds no lock_timeout
// of its own. SHOW prints the value with its unit, hence "10s".
void SavingTest::serverLimitsLockWaits()
{
    TestDatabase db(QStringLiteral("postgresql"));
    if (!db.isReady())
        return;
    QSqlQuery query(db.connection().database());
    QVERIFY(query.exec(QStringLiteral("SHOW lock_timeout")) && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("10s"));
}

// Writes one deletion, one change and one new row without a commit, ends the session from outside,
// and checks that all three return as pending and can be saved over a new connection.
void SavingTest::writesLostWithTheirTransactionArePendingAgain()
{
    TestDatabase db(QStringLiteral("postgresql"));
    if (!db.isReady())
        return;
    QVERIFY(seedProducer(db));
    // A second stored year gives the test a row to delete and leaves 2000 to be changed.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, liability) "
                                   "VALUES (1999, '%1', '%2', '%3', 199.99)")
                        .arg(ssn, state, county)));
    QVERIFY(db.connection().commit());
    Connection sqlca;
    db.configure(sqlca);
    QCOMPARE(sqlca.connect(), 0);
    Worksheet sheet(sqlca);
    QVERIFY(sheet.retrieve());
    QCOMPARE(sheet.history->rowcount(), 2L);
    // Written without a commit: 1999 deleted, 2000 changed, 2001 added.
    QCOMPARE(sheet.history->deleterow(1), 1);
    // With 1999 deleted, 2000 has moved up to row 1, and the 2001 added by edit() becomes row 2.
    QVERIFY(sheet.history->setitem(1, "liability", Decimal::fromString("222.22")));
    QVERIFY(sheet.edit());
    // Only the history is written; the changed name in the header stays pending throughout and
    // goes out with the last save.
    QCOMPARE(sheet.history->update(), 1);
    QVERIFY(!sheet.history->hasPendingChanges());

    // The session ends before anything is committed.
    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);
    // The process number must be asked on the session that is to end; the other connection then
    // terminates it, and the server rolls back its open transaction.
    QSqlQuery pid(sqlca.database());
    QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
    QSqlQuery terminate(other.database());
    terminate.prepare(QStringLiteral("SELECT pg_terminate_backend(?)"));
    terminate.addBindValue(pid.value(0));
    QVERIFY(terminate.exec());
    // No buffer is called between this failed commit and the checks below, so the statuses must be
    // restored as part of the commit's failure.
    QVERIFY(!sqlca.commit());

    // Everything written is pending again, against the rows as stored.
    QCOMPARE(sheet.history->deletedcount(), 1L);
    QCOMPARE(sheet.history->getitemstatus(1), DataViewBuffer::RowStatus::DataModified);
    // The original goes back to the stored 200.20, not the 222.22 that was written and lost, so
    // the next save compares with what the database holds.
    QCOMPARE(sheet.history->getitemoriginal(1, "liability").toDecimal().toString(), QStringLiteral("200.20"));
    QCOMPARE(sheet.history->getitemstatus(2), DataViewBuffer::RowStatus::NewModified);
    QCOMPARE(storedState(other), QStringLiteral("Stored 1999 2000"));

    Connection reconnected;
    db.configure(reconnected);
    QCOMPARE(reconnected.connect(), 0);
    sheet.header->settransobject(reconnected);
    sheet.history->settransobject(reconnected);
    RecordingMessages messages;
    QVERIFY2(saveBuffers(reconnected, sheet.buffers()), lastErrorOf(reconnected).constData());
    QVERIFY(other.commit());
    // All three changes arrived: 1999 is gone, 2001 is there, and the name from the header came
    // with them.
    QCOMPARE(storedState(other), QStringLiteral("Edited 2000 2001"));
    QSqlQuery liability(other.database());
    // Asks the driver for the number as exact digits instead of a double. It has to be set before
    // exec() to apply to this query.
    liability.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY(liability.exec(QStringLiteral("SELECT liability FROM farm_info WHERE year = 2000")) && liability.next());
    QCOMPARE(SqlValue::toDecimal(liability.value(0), 2).toString(), QStringLiteral("222.22"));
}

QTEST_GUILESS_MAIN(SavingTest)
#include "tst_Saving.moc"
