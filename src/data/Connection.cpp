#include "data/Connection.h"

#include "data/DataViewBuffer.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <utility>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

QAtomicInt connectionCounter;

// SQLite's code for a database file that cannot be opened.
const char sqliteCantOpen[] = "14";
// How long a write waits for another program's lock before it gives up.
const int defaultBusyTimeoutMs = 5000;
const char defaultLockTimeout[] = "10s";

// The codes with which a statement gives up waiting for a lock: SQLite's
// busy and locked families, PostgreSQL's lock_not_available.
bool isLockWait(Connection::Engine engine, const QString &code)
{
    if (engine == Connection::Engine::PostgreSQL)
        return code == QLatin1String("55P03");
    bool ok = false;
    const int extended = code.toInt(&ok);
    const int primary = extended & 0xff;
    return ok && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED);
}

// SQLite's code for a commit its commit hook refused.
constexpr int refusedByCommitHook = 531;

// Nothing of the program may commit except a save: a write that runs without
// the write transaction would be committed by SQLite at once, so the commit
// hook turns it into a failure of that statement.
int commitOnlyOnSave(void *connection)
{
    return static_cast<const Connection *>(connection)->isCommitting() ? 0 : 1;
}

int busyTimeoutOf(const QString &options)
{
    static const QRegularExpression timeout(QStringLiteral("QSQLITE_BUSY_TIMEOUT\\s*=\\s*(\\d+)"));
    const QRegularExpressionMatch match = timeout.match(options);
    return match.hasMatch() ? match.captured(1).toInt() : defaultBusyTimeoutMs;
}

// libpq quotes the pieces of a connection string it cannot read, and DbParm
// may hold a password: such a text is replaced, and no piece of a password
// value is ever shown.
QString withoutSecrets(QString text, const QString &dbParm)
{
    if (text.contains(QLatin1String("connection info string"))
        || text.contains(QLatin1String("invalid connection option")))
        return QStringLiteral("The DbParm setting cannot be read as connect options "
                              "(keyword=value pairs separated by semicolons).");
    for (const QString &option : dbParm.split(QLatin1Char(';'))) {
        const int equals = option.indexOf(QLatin1Char('='));
        if (equals < 0 || option.left(equals).trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
            continue;
        static const QRegularExpression separators(QStringLiteral("[\\s'\"]+"));
        for (const QString &piece : option.mid(equals + 1).split(separators, Qt::SkipEmptyParts))
            text.replace(piece, QStringLiteral("***"));
    }
    return text;
}

} // namespace

Connection::Connection()
{
    const int number = connectionCounter.fetchAndAddRelaxed(1);
    m_baseName = number == 0 ? QStringLiteral("sqlca") : QStringLiteral("sqlca-%1").arg(number);
    m_name = m_baseName;
}

Connection::~Connection()
{
    for (const QString &name : m_retiredNames + QStringList{m_name}) {
        if (!QSqlDatabase::contains(name))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

Connection::Engine Connection::engineFor(const QString &dbms)
{
    const QString name = dbms.trimmed();
    if (name.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0)
        return Engine::SQLite;
    if (name.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0)
        return Engine::PostgreSQL;
    return Engine::Unknown;
}

int Connection::connect()
{
    m_engine = engineFor(DBMS);
    m_writing = false;
    if (m_engine == Engine::Unknown) {
        recordError(QStringLiteral("-1"),
                    QStringLiteral("The DBMS setting \"%1\" names no known database interface; "
                                   "use SQLite or PostgreSQL.")
                        .arg(DBMS.trimmed()));
        return m_resultCode;
    }

    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    m_opened = false;
    m_lost = false;
    if (!addDriver())
        return m_resultCode;
    if (!openAgain())
        return m_resultCode;
    m_opened = true;
    recordSuccess();
    return m_resultCode;
}

bool Connection::addDriver()
{
    const bool sqlite = m_engine == Engine::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_name);
    if (!db.isValid()) {
        recordError(QStringLiteral("-1"),
                    QStringLiteral("The database interface for %1 is not installed.").arg(DBMS.trimmed()));
        return false;
    }
    if (!sqlite) {
        db.setDatabaseName(Database.trimmed());
        db.setConnectOptions(DbParm.trimmed());
    }
    return true;
}

// Opens the database named by the settings already given to the driver.
bool Connection::openAgain()
{
    QSqlDatabase db = database();
    if (m_engine == Engine::SQLite)
        return openSqlite(db, DbParm.trimmed());
    if (!db.open()) {
        recordError(db.lastError());
        m_dbErrorText = withoutSecrets(m_dbErrorText, DbParm);
        return false;
    }
    return limitLockWaits() && beginTransaction();
}

bool Connection::foundLost() const
{
    if (!m_opened || !QSqlDatabase::contains(m_name))
        return false;
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return true;
    if (m_engine == Engine::PostgreSQL) {
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
            return false;
        PGconn *native = *static_cast<PGconn *const *>(handle.data());
        return !native || PQstatus(native) == CONNECTION_BAD;
    }
    // The file's handle failed (a share gone, a disk error): opened again,
    // the file may well be read and written.
    return (m_dbErrorCode.toInt() & 0xff) == SQLITE_IOERR;
}

bool Connection::reopenIfLost()
{
    if (!m_lost && !(m_opened && !isConnected()))
        return true;
    // Nothing of the lost transaction survives: the rows written in it are
    // pending again in their buffers.
    m_writing = false;
    transactionEnded(false);
    {
        QSqlDatabase db = database();
        db.close();
    }
    // A driver of its own: statements prepared on the lost one are freed
    // against that closed driver, never inside the new transaction, where a
    // failure would spoil it.
    m_retiredNames << m_name;
    m_name = QStringLiteral("%1-again-%2").arg(m_baseName).arg(m_retiredNames.size());
    if (!addDriver() || !openAgain()) {
        m_lost = true;
        m_dbErrorText = QStringLiteral("The connection to the database was lost and could not be made again: ")
                        + m_dbErrorText;
        return false;
    }
    m_lost = false;
    ++m_generation;
    recordSuccess();
    return true;
}

bool Connection::openSqlite(QSqlDatabase &db, const QString &dbParm)
{
    const QString path = Database.trimmed();
    if (path.isEmpty()) {
        recordError(QString::fromLatin1(sqliteCantOpen), QStringLiteral("No database file is configured."));
        return false;
    }
    QStringList options{QStringLiteral("QSQLITE_OPEN_URI")};
    // Another program on the same file waits a moment for a lock instead of
    // failing at once.
    if (!dbParm.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
        options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(defaultBusyTimeoutMs);
    if (!dbParm.isEmpty())
        options.prepend(dbParm);
    m_busyTimeoutMs = busyTimeoutOf(options.join(QLatin1Char(';')));
    db.setConnectOptions(options.join(QLatin1Char(';')));

    // Never created: a missing file is a failed connect, never a new empty
    // database. Nothing here writes to the file.
    const QString file = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    const auto open = [&](const QString &query) {
        if (db.isOpen())
            db.close();
        db.setDatabaseName(file + query);
        if (!db.open()) {
            recordError(db.lastError());
            if (m_dbErrorCode == QLatin1String("-1"))
                m_dbErrorCode = QString::fromLatin1(sqliteCantOpen);
            return false;
        }
        // SQLite opens lazily: the first read tells whether the file is a
        // database at all.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            recordError(probe.lastError());
            return false;
        }
        return true;
    };
    bool opened = false;
    if (m_access == Access::ReadOnly) {
        opened = open(QStringLiteral("?mode=ro"));
        // A database kept with a write-ahead log in a folder that cannot be
        // written cannot get its shared-memory file: with no log beside it,
        // the file alone holds every committed row and can be read as it is.
        const int primary = m_dbErrorCode.toInt() & 0xff;
        if (!opened && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)
            && !QFileInfo::exists(path + QStringLiteral("-wal")))
            opened = open(QStringLiteral("?mode=ro&immutable=1"));
    } else {
        opened = open(QStringLiteral("?mode=rw"));
    }
    if (!opened) {
        // SQLite's own text does not say which file it could not open.
        m_dbErrorText += QStringLiteral(": ") + path;
        db.close();
        return false;
    }
    if (sqlite3 *native = nativeSqlite())
        sqlite3_commit_hook(native, commitOnlyOnSave, this);
    // SQLite keeps the schema's foreign keys only where a connection asks.
    QSqlQuery foreignKeys(db);
    if (!foreignKeys.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
        recordError(foreignKeys.lastError());
        db.close();
        return false;
    }
    return true;
}

// A statement waiting for another session's lock gives up after a while
// instead of hanging the program, unless DbParm (options=-c lock_timeout=...)
// or the server's settings chose a limit already.
bool Connection::limitLockWaits()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SHOW lock_timeout")) || !query.next()) {
        recordError(query.lastError());
        return false;
    }
    m_lockTimeout = query.value(0).toString();
    if (m_lockTimeout != QLatin1String("0"))
        return true;
    if (!query.exec(QStringLiteral("SET lock_timeout = '%1'").arg(QLatin1String(defaultLockTimeout)))) {
        recordError(query.lastError());
        return false;
    }
    m_lockTimeout = QString::fromLatin1(defaultLockTimeout);
    return true;
}

bool Connection::isConnected() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

bool Connection::run(const QString &statement)
{
    QSqlQuery query(database());
    if (!query.exec(statement)) {
        recordError(query.lastError());
        return false;
    }
    return true;
}

bool Connection::beginTransaction()
{
    QSqlDatabase db = database();
    if (!db.transaction()) {
        recordError(db.lastError());
        return false;
    }
    return true;
}

sqlite3 *Connection::nativeSqlite() const
{
    const QVariant handle = database().driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.data())
                                                                          : nullptr;
}

pg_conn *Connection::nativePostgres() const
{
    const QVariant handle = database().driver()->handle();
    // The driver declares its handle under the library's own name for the type.
    return handle.isValid() && (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0)
               ? *static_cast<pg_conn *const *>(handle.data())
               : nullptr;
}

bool Connection::sqliteTransactionOpen() const
{
    sqlite3 *native = nativeSqlite();
    return native && sqlite3_get_autocommit(native) == 0;
}

bool Connection::beginWrite()
{
    if (m_engine != Engine::SQLite || m_writing)
        return true;
    if (m_access == Access::ReadOnly) {
        recordError(QStringLiteral("8"), QStringLiteral("The database was opened read-only: %1").arg(Database.trimmed()));
        return false;
    }
    if (sqliteTransactionOpen()) {
        // A read savepoint is open: a write inside it would be committed by
        // its release. The program never nests them that way.
        recordError(QStringLiteral("-1"), QStringLiteral("A write was begun inside a read of the database."));
        return false;
    }
    if (!run(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    m_writing = true;
    return true;
}

bool Connection::isWriting() const
{
    return m_engine == Engine::PostgreSQL || m_writing;
}

bool Connection::commit()
{
    if (m_engine == Engine::SQLite) {
        if (!m_writing) {
            recordSuccess();
            return true;
        }
        m_committing = true;
        const bool committed = run(QStringLiteral("COMMIT"));
        m_committing = false;
        if (!committed) {
            // A commit that met a lock leaves the transaction open, to be
            // committed again.
            m_writing = sqliteTransactionOpen();
            if (!m_writing)
                transactionEnded(false);
            return false;
        }
        m_writing = false;
        transactionEnded(true);
        recordSuccess();
        return true;
    }
    QSqlDatabase db = database();
    if (!db.commit()) {
        recordError(db.lastError());
        // A failed commit ends the server's transaction; the next one is
        // begun so that the connection keeps its rule, and the commit's error
        // stays the one recorded.
        const QString errorCode = m_dbErrorCode;
        const QString errorText = m_dbErrorText;
        transactionEnded(false);
        if (isConnected())
            db.transaction();
        recordError(errorCode, errorText);
        return false;
    }
    transactionEnded(true);
    if (!beginTransaction())
        return false;
    recordSuccess();
    return true;
}

void Connection::awaitCommit(DataViewBuffer *buffer)
{
    if (!m_awaitingCommit.contains(buffer))
        m_awaitingCommit.append(buffer);
}

QList<QObject *> Connection::uncommittedOwners() const
{
    QList<QObject *> owners;
    for (const QPointer<DataViewBuffer> &buffer : m_awaitingCommit) {
        if (buffer && buffer->hasUncommittedWrites() && buffer->owner() && !owners.contains(buffer->owner()))
            owners << buffer->owner();
    }
    return owners;
}

bool Connection::takeBack(const QList<DataViewBuffer *> &buffers)
{
    const bool othersAwait = std::any_of(m_awaitingCommit.begin(), m_awaitingCommit.end(),
                                         [&](const QPointer<DataViewBuffer> &buffer) {
                                             return buffer && !buffers.contains(buffer.data())
                                                    && buffer->hasUncommittedWrites();
                                         });
    if (!othersAwait) {
        if (isWriting())
            rollbackWrite();
        return true;
    }
    for (DataViewBuffer *buffer : buffers) {
        if (!buffer->takeBackUncommittedWrites())
            return false;
        m_awaitingCommit.removeAll(buffer);
    }
    return true;
}

void Connection::transactionEnded(bool committed)
{
    const QList<QPointer<DataViewBuffer>> buffers = std::exchange(m_awaitingCommit, {});
    for (const QPointer<DataViewBuffer> &buffer : buffers) {
        if (!buffer)
            continue;
        if (committed)
            buffer->uncommittedWritesCommitted();
        else
            buffer->uncommittedWritesLost();
    }
}

void Connection::rollbackWrite()
{
    QSqlQuery query(database());
    transactionEnded(false);
    if (m_engine == Engine::SQLite) {
        if (sqliteTransactionOpen())
            query.exec(QStringLiteral("ROLLBACK"));
        m_writing = false;
        return;
    }
    database().rollback();
    if (isConnected())
        database().transaction();
}

bool Connection::useWriteAheadLog()
{
    if (m_engine != Engine::SQLite)
        return true;
    // Switching writes the file's header, a commit of its own; a file still
    // empty gets its header from a first write.
    QSqlQuery query(database());
    m_committing = true;
    const bool switched = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next()
                          && query.value(0).toString() == QLatin1String("wal")
                          && query.exec(QStringLiteral("PRAGMA user_version = 0"));
    m_committing = false;
    if (!switched) {
        recordError(query.lastError().isValid() ? query.lastError().nativeErrorCode() : QStringLiteral("-1"),
                    QStringLiteral("The database cannot keep a write-ahead log: %1").arg(Database.trimmed()));
        return false;
    }
    return true;
}

bool Connection::listTables(QStringList *tables)
{
    // The driver's own table list reads a failure as no tables at all.
    QSqlQuery query(database());
    const QString sql = m_engine == Engine::PostgreSQL
                            ? QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n"
                                             " ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'v', 'm')"
                                             " AND pg_catalog.pg_table_is_visible(c.oid)"
                                             " AND n.nspname NOT IN ('pg_catalog', 'information_schema')")
                            : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                             "AND name NOT LIKE 'sqlite_%'");
    if (!query.exec(sql)) {
        recordError(query.lastError());
        return false;
    }
    tables->clear();
    while (query.next())
        tables->append(query.value(0).toString());
    if (query.lastError().isValid()) {
        recordError(query.lastError());
        return false;
    }
    recordSuccess();
    return true;
}

bool Connection::missingTables(const QStringList &required, QStringList *missing)
{
    QStringList present;
    if (!listTables(&present))
        return false;
    for (QString &table : present)
        table = table.toLower();
    missing->clear();
    for (const QString &table : required) {
        if (!present.contains(table.toLower()))
            missing->append(table);
    }
    return true;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QSqlQuery Connection::query() const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return query;
}

void Connection::recordSuccess()
{
    m_resultCode = 0;
    m_dbErrorCode.clear();
    m_dbErrorText.clear();
}

QString Connection::waitedText(const QString &code) const
{
    if (!isLockWait(m_engine, code))
        return {};
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral(" (waited %1 for a lock that another session holds)").arg(m_lockTimeout);
    return QStringLiteral(" (waited %1 s for another program to release the database file)")
        .arg(QString::number(m_busyTimeoutMs / 1000.0, 'g', 3));
}

void Connection::recordError(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty()) {
        // A statement on a closed connection fails without any text of its own.
        text = isConnected() ? QStringLiteral("The database reported an error without a message.")
                             : QStringLiteral("The connection to the database is closed.");
    }
    const QString code = error.nativeErrorCode().isEmpty() ? QStringLiteral("-1") : error.nativeErrorCode();
    if (m_engine == Engine::SQLite && code.toInt() == refusedByCommitHook)
        text = QStringLiteral("A write outside the program's write transaction was refused; it would have been "
                              "committed at once.");
    recordError(code, text + waitedText(code));
    if (!m_lost && foundLost()) {
        m_lost = true;
        m_dbErrorText += QStringLiteral(" (The connection to the database was lost; it is made again at the next "
                                        "attempt.)");
    }
}

void Connection::recordError(const QString &code, const QString &text)
{
    m_resultCode = -1;
    m_dbErrorCode = code;
    m_dbErrorText = text;
}

void Connection::recordError(pg_conn *db, const pg_result *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(db);
    recordError(state ? QString::fromLatin1(state) : QStringLiteral("-1"), QString::fromUtf8(message).trimmed());
}
