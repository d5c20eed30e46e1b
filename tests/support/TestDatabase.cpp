/*
 * Gives a test its own database on either engine and removes it afterwards. The constructor makes
 * the store, a file in a temporary folder for SQLite or a newly named server database for
 * PostgreSQL, then points the held connection at it, connects and, when asked, creates the schema.
 * A failed create, connect or schema step reports to QTest and returns early, so the ready flag is
 * set only at the very end. The destructor drops a PostgreSQL database through the same
 * short-lived admin connection that created it.
 */
#include "TestDatabase.h"

#include "data/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace {

const QString sqliteName = QStringLiteral("sqlite");
const QString postgresName = QStringLiteral("postgresql");

QString postgresParm()
{
    return qEnvironmentVariable("TUVARY_TEST_PG_DBPARM");
}

bool postgresSkipped()
{
    return qEnvironmentVariable("TUVARY_TEST_SQLITE_ONLY") == QLatin1String("1");
}

// Runs one statement on the server's maintenance database.
bool adminExec(const QString &statement, QString *error)
{
    const QString name = QStringLiteral("tuvary-test-admin");
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setConnectOptions(postgresParm());
        if (admin.open()) {
            QSqlQuery query(admin);
            // No transaction is begun on this connection, because PostgreSQL refuses CREATE
            // DATABASE and DROP DATABASE inside one.
            ok = query.exec(statement);
            if (!ok)
                *error = query.lastError().text();
            admin.close();
        } else {
            *error = admin.lastError().text();
        }
    }
    // Must come after the block above has ended: Qt requires that no QSqlDatabase or QSqlQuery
    // still uses a connection when it is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QStringList TestDatabase::backends()
{
    return {sqliteName, postgresName};
}

void TestDatabase::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
}

void TestDatabase::addBackendRows(const QString &tag)
{
    for (const QString &backend : backends()) {
        // With the tag "late" the rows are "late/sqlite" and "late/postgresql"; without a tag they
        // are just the backend names.
        const QString row = tag.isEmpty() ? backend : tag + QLatin1Char('/') + backend;
        QTest::newRow(qPrintable(row)) << backend;
    }
}

TestDatabase::TestDatabase(const QString &backend, bool withSchema) : m_backend(backend)
{
    m_connection = std::make_unique<Connection>();
    if (backend == sqliteName) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_database = m_dir->filePath(QStringLiteral("test.db"));
        // An empty file is an empty SQLite database; the connection never creates one.
        QFile(m_database).open(QIODevice::WriteOnly);
    } else {
        // Tested before m_database gets a name, so that the destructor finds it empty and has
        // nothing to drop.
        if (postgresParm().isEmpty()) {
            if (postgresSkipped())
                QTest::qSkip("PostgreSQL not configured (TUVARY_TEST_SQLITE_ONLY=1)", __FILE__, __LINE__);
            else
                QTest::qFail("TUVARY_TEST_PG_DBPARM is not set: run the tests through scripts/test", __FILE__,
                             __LINE__);
            return;
        }
        // The first 16 of the UUID's 32 hex digits make a name of 12 + 16 = 28 characters. It
        // holds only lowercase letters, digits and underscores, so the SQL can use it unquoted,
        // and runs sharing a server do not collide.
        m_database = QStringLiteral("tuvary_test_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        QString error;
        if (!adminExec(QStringLiteral("CREATE DATABASE ") + m_database, &error)) {
            QTest::qFail(qPrintable(QStringLiteral("cannot create test database: ") + error), __FILE__, __LINE__);
            return;
        }
    }
    configure(*m_connection);
    if (m_connection->connect() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("connect failed: ") + m_connection->dbErrorText()), __FILE__,
                     __LINE__);
        return;
    }
    // The commit makes the tables visible to a second connection set up through configure().
    if (withSchema && !(Schema::create(*m_connection) && m_connection->commit())) {
        QTest::qFail(qPrintable(QStringLiteral("schema failed: ") + m_connection->dbErrorText()), __FILE__, __LINE__);
        return;
    }
    m_ready = true;
}

TestDatabase::~TestDatabase()
{
    // The test's own session has to end before its database is dropped; FORCE then ends sessions
    // that other connections left open.
    m_connection.reset();
    if (m_backend == postgresName && !m_database.isEmpty()) {
        QString error;
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_database + QStringLiteral(" WITH (FORCE)"), &error);
    }
}

QString TestDatabase::dbms() const
{
    return m_backend == sqliteName ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

QString TestDatabase::dbParm() const
{
    return m_backend == sqliteName ? QString() : postgresParm();
}

void TestDatabase::configure(Connection &connection) const
{
    connection.DBMS = dbms();
    connection.Database = m_database;
    connection.DbParm = dbParm();
}

// Does not commit: the caller has to, before another connection can see the change.
bool TestDatabase::exec(const QString &statement)
{
    // Statements run inside the connection's write transaction, as the
    // program's own writes do.
    if (!m_connection->beginWrite()) {
        QTest::qFail(qPrintable(statement + QStringLiteral(": ") + m_connection->dbErrorText()), __FILE__, __LINE__);
        return false;
    }
    QSqlQuery query(m_connection->database());
    if (!query.exec(statement)) {
        QTest::qFail(qPrintable(statement + QStringLiteral(": ") + query.lastError().text()), __FILE__, __LINE__);
        return false;
    }
    return true;
}

QByteArray lastErrorOf(const Connection &connection)
{
    return (connection.dbErrorCode() + QLatin1Char(' ') + connection.dbErrorText()).toUtf8();
}
