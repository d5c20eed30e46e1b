#include "Connection.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

QAtomicInt connectionCounter;

// SQLite's code for a database file that cannot be opened.
const char sqliteCantOpen[] = "14";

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
    m_name = number == 0 ? QStringLiteral("sqlca") : QStringLiteral("sqlca-%1").arg(number);
}

Connection::~Connection()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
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
    if (m_engine == Engine::Unknown) {
        recordError(QStringLiteral("-1"),
                    QStringLiteral("The DBMS setting \"%1\" names no known database interface; "
                                   "use SQLite or PostgreSQL.")
                        .arg(DBMS.trimmed()));
        return m_resultCode;
    }

    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    const bool sqlite = m_engine == Engine::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_name);
    if (!db.isValid()) {
        recordError(QStringLiteral("-1"),
                    QStringLiteral("The database interface for %1 is not installed.").arg(DBMS.trimmed()));
        return m_resultCode;
    }

    QString options = DbParm.trimmed();
    if (sqlite) {
        const QString path = Database.trimmed();
        if (path.isEmpty()) {
            recordError(QString::fromLatin1(sqliteCantOpen), QStringLiteral("No database file is configured."));
            return m_resultCode;
        }
        // Opened read-write without creating: a missing file is a failed connect,
        // never a new empty database.
        const QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                            + QStringLiteral("?mode=rw");
        db.setDatabaseName(uri);
        QStringList sqliteOptions{QStringLiteral("QSQLITE_OPEN_URI")};
        // Another program on the same file (the command-line tool) waits a
        // moment for a lock instead of failing at once.
        if (!options.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
            sqliteOptions << QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        if (!options.isEmpty())
            sqliteOptions.prepend(options);
        options = sqliteOptions.join(QLatin1Char(';'));
    } else {
        db.setDatabaseName(Database.trimmed());
    }
    db.setConnectOptions(options);

    if (!db.open()) {
        recordError(db.lastError());
        if (!sqlite)
            m_dbErrorText = withoutSecrets(m_dbErrorText, DbParm);
        if (sqlite) {
            // SQLite's own text does not say which file it could not open.
            recordError(m_dbErrorCode == QLatin1String("-1") ? QString::fromLatin1(sqliteCantOpen) : m_dbErrorCode,
                        m_dbErrorText + QStringLiteral(": ") + Database.trimmed());
        }
        return m_resultCode;
    }
    if (sqlite) {
        // The connection always holds a transaction open. In write-ahead-log
        // mode that open reader never blocks another program's commit on the
        // same file; a database that cannot switch keeps its journal mode.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    if (!beginTransaction())
        return m_resultCode;
    recordSuccess();
    return m_resultCode;
}

bool Connection::isConnected() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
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

bool Connection::commit()
{
    QSqlDatabase db = database();
    if (!db.commit()) {
        recordError(db.lastError());
        return false;
    }
    if (!beginTransaction())
        return false;
    recordSuccess();
    return true;
}

QStringList Connection::missingTables(const QStringList &required) const
{
    QStringList present;
    for (const QString &table : database().tables(QSql::Tables))
        present << table.toLower();
    QStringList missing;
    for (const QString &table : required) {
        if (!present.contains(table.toLower()))
            missing << table;
    }
    return missing;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void Connection::recordSuccess()
{
    m_resultCode = 0;
    m_dbErrorCode.clear();
    m_dbErrorText.clear();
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
    recordError(error.nativeErrorCode().isEmpty() ? QStringLiteral("-1") : error.nativeErrorCode(), text);
}

void Connection::recordError(const QString &code, const QString &text)
{
    m_resultCode = -1;
    m_dbErrorCode = code;
    m_dbErrorText = text;
}
