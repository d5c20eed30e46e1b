#pragma once

#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

class DataViewBuffer;
class QObject;
class QSqlError;
struct pg_conn;
struct pg_result;
struct sqlite3;

// The program's one database connection (`sqlca`). What the program writes
// stays uncommitted until a save commits it; automatic commit of writes is
// never switched on. On PostgreSQL a transaction is open at all times: one is
// begun at connect and again after every commit. On SQLite a transaction that
// has written nothing would only hold an old read snapshot, so none is kept
// open while nothing is written: reads see what other programs committed, and
// the first write begins an immediate transaction that holds the file's write
// lock until the commit. After each statement the connection records the
// result code (0 success, -1 failure) and the database's own error code and text.
class Connection
{
public:
    enum class Engine { Unknown, SQLite, PostgreSQL };
    enum class Access { ReadWrite, ReadOnly };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The three settings, as read from the configuration file.
    QString DBMS;
    QString Database;
    QString DbParm;

    // Read-only connections open a SQLite file without the right to change it
    // (also on a read-only share); set before connect().
    void setAccess(Access access) { m_access = access; }
    Access access() const { return m_access; }

    // Connects with the settings above. Returns the result code: 0, or -1
    // when the connection failed.
    int connect();
    bool isConnected() const;

    // A connection found lost (a server restart or a dropped network on
    // PostgreSQL, a file handle that failed on SQLite) is opened again with
    // the same settings when the next unit of work begins: every savepoint
    // calls reopenIfLost(). What the lost transaction held is gone, and the
    // buffers that wrote it are told, so their rows are pending again. False
    // (the error recorded) when the one attempt failed; the next unit of
    // work tries again.
    bool reopenIfLost();
    bool isLost() const { return m_lost; }
    // Counts the reopenings: statements prepared before one are gone.
    int generation() const { return m_generation; }
    Engine engine() const { return m_engine; }
    static Engine engineFor(const QString &dbms);

    // Called before the first write of a unit of work: on SQLite begins the
    // immediate transaction unless one is open already. False (the error
    // recorded, with the time waited for another program's lock) when the
    // database cannot be written now.
    bool beginWrite();
    // True while written statements await a commit (always on PostgreSQL).
    bool isWriting() const;
    // True only while commit() commits: on SQLite no other commit is let through.
    bool isCommitting() const { return m_committing; }

    // Commits what is pending; on PostgreSQL begins the next transaction.
    bool commit();
    // Undoes everything since the last commit. Only for work the caller knows
    // to be all that is pending.
    void rollbackWrite();

    // A buffer wrote rows that the next commit makes permanent; it is told
    // whether they were committed or lost with the transaction.
    void awaitCommit(DataViewBuffer *buffer);
    // The owners (windows) of the buffers whose writes the next commit makes
    // permanent, each once.
    QList<QObject *> uncommittedOwners() const;
    // Takes back what these buffers wrote since the last commit and nothing
    // else: when no other buffer's writes await the commit, by ending the
    // transaction, which also lets go of SQLite's write lock. False (reported
    // by the buffer) when it could not be done.
    bool takeBack(const QList<DataViewBuffer *> &buffers);

    // Makes a SQLite database created here keep its write-ahead log, so that
    // readers never block a writer. Only for a database just created.
    bool useWriteAheadLog();

    // The tables of the connected database; false (the error recorded) when
    // the database cannot be read, e.g. a file that is not a database.
    bool listTables(QStringList *tables);
    // The tables of the given list that the connected database lacks; false
    // when the check itself failed.
    bool missingTables(const QStringList &required, QStringList *missing);

    QSqlDatabase database() const;
    // A statement on this connection, set up as the program runs its
    // statements: read forward only, its numbers exact (PostgreSQL's NUMERIC
    // as text, never a double; SQLite's numbers as it stores them).
    QSqlQuery query() const;
    // The SQLite library's own handle of a SQLite connection, for bulk writes
    // and backups; nullptr on PostgreSQL or when not connected.
    sqlite3 *nativeSqlite() const;
    // The PostgreSQL driver's own libpq connection, or nullptr on SQLite.
    pg_conn *nativePostgres() const;

    int resultCode() const { return m_resultCode; }
    QString dbErrorCode() const { return m_dbErrorCode; }
    QString dbErrorText() const { return m_dbErrorText; }

    // Records the outcome of a statement run on this connection.
    void recordSuccess();
    void recordError(const QSqlError &error);
    void recordError(const QString &code, const QString &text);
    // Why a statement sent through libpq failed: its result's SQLSTATE and
    // message, or the connection's own error when there is no result.
    void recordError(pg_conn *db, const pg_result *result);

private:
    bool openSqlite(QSqlDatabase &db, const QString &options);
    bool beginTransaction();
    bool limitLockWaits();
    bool run(const QString &statement);
    bool sqliteTransactionOpen() const;
    QString waitedText(const QString &code) const;
    bool foundLost() const;
    bool addDriver();
    bool openAgain();

    void transactionEnded(bool committed);

    QList<QPointer<DataViewBuffer>> m_awaitingCommit;
    QString m_baseName;
    // The name of the current driver, and of those left behind by reopenings.
    QString m_name;
    QStringList m_retiredNames;
    Engine m_engine = Engine::Unknown;
    Access m_access = Access::ReadWrite;
    bool m_writing = false;
    bool m_opened = false;
    bool m_lost = false;
    int m_generation = 0;
    bool m_committing = false;
    int m_busyTimeoutMs = 0;
    QString m_lockTimeout;
    int m_resultCode = 0;
    QString m_dbErrorCode;
    QString m_dbErrorText;
};
