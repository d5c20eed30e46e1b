#pragma once

#include "data/Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh, empty database with the full schema, on SQLite or on the throwaway
// PostgreSQL server that the test script starts. The PostgreSQL server is named
// by TUVARY_TEST_PG_DBPARM (libpq keywords, e.g. host=127.0.0.1;port=5433;user=x);
// without it the PostgreSQL rows fail, unless TUVARY_TEST_SQLITE_ONLY=1 asks to
// skip them.
class TestDatabase
{
public:
    // Adds the QTest column "backend" with one row per database engine; `tag`
    // prefixes the row names of data-driven tests that have rows of their own.
    static void addBackendColumn();
    static void addBackendRows(const QString &tag = QString());
    static QStringList backends();

    // Creates the database; withSchema=false leaves it without tables.
    explicit TestDatabase(const QString &backend, bool withSchema = true);
    ~TestDatabase();

    // False (with a QTest failure or skip already issued) when it could not be made.
    bool isReady() const { return m_ready; }
    Connection &connection() { return *m_connection; }
    // Settings that connect a second Connection to the same database.
    QString dbms() const;
    QString database() const { return m_database; }
    QString dbParm() const;
    // Gives `connection` all three, ready for its connect().
    void configure(Connection &connection) const;

    // Runs statements on the connection, failing the test on an error.
    bool exec(const QString &statement);

private:
    QString m_backend;
    QString m_database;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Connection> m_connection;
    bool m_ready = false;
};

// For the tests' QVERIFY2: the connection's last error as text.
QByteArray lastErrorOf(const Connection &connection);
