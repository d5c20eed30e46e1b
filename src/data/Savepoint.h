#pragma once

#include <QString>

class Connection;

// A savepoint inside the connection's transaction. Work done under it is kept
// by release() or commit() and undone by rollback(); a savepoint left without
// either is rolled back, so a failed multi-statement write never stays half-done.
class Savepoint
{
public:
    // A Write savepoint first makes sure the connection's write transaction
    // is open; a Read savepoint only shields the caller's transaction from a
    // failed statement.
    enum class Access { Read, Write };

    Savepoint(Connection &connection, Access access);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    // False when the savepoint could not be set (the connection records why).
    bool isOpen() const { return m_open; }
    bool release();
    void rollback();
    // Commits the connection's transaction with this savepoint's work. When
    // the commit fails, this savepoint's work is undone and the work before
    // it stays pending as it was; the commit's error stays the one recorded.
    bool commit();

private:
    bool run(const QString &statement);

    Connection &m_connection;
    QString m_name;
    bool m_open = false;
    // The write transaction was begun for this savepoint: nothing else is pending in it.
    bool m_beganWrite = false;
};
