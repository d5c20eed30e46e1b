#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlError;

// The program's one database connection (`sqlca`). It always has a transaction
// open: one is begun at connect and again after every commit, and automatic
// commit is never switched on. After each statement it records the result code
// (0 success, -1 failure) and the database's own error code and text.
class Connection
{
public:
    enum class Engine { Unknown, SQLite, PostgreSQL };

    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The three settings, as read from the configuration file.
    QString DBMS;
    QString Database;
    QString DbParm;

    // Connects with the settings above and begins the first transaction.
    // Returns the result code: 0, or -1 when the connection failed.
    int connect();
    bool isConnected() const;
    Engine engine() const { return m_engine; }
    static Engine engineFor(const QString &dbms);

    // Commits what is pending and begins the next transaction.
    bool commit();

    // The tables of the given list that the connected database lacks.
    QStringList missingTables(const QStringList &required) const;

    QSqlDatabase database() const;

    int resultCode() const { return m_resultCode; }
    QString dbErrorCode() const { return m_dbErrorCode; }
    QString dbErrorText() const { return m_dbErrorText; }

    // Records the outcome of a statement run on this connection.
    void recordSuccess();
    void recordError(const QSqlError &error);
    void recordError(const QString &code, const QString &text);

private:
    bool beginTransaction();

    QString m_name;
    Engine m_engine = Engine::Unknown;
    int m_resultCode = 0;
    QString m_dbErrorCode;
    QString m_dbErrorText;
};
