#pragma once

#include <QString>

class Connection;

// A savepoint inside the connection's open transaction. Work done under it is
// kept by release() and undone by rollback(); a savepoint left without either
// is rolled back, so a failed multi-statement write never stays half-done.
class Savepoint
{
public:
    explicit Savepoint(Connection &connection);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    // False when the savepoint could not be set (the connection records why).
    bool isOpen() const { return m_open; }
    bool release();
    void rollback();

private:
    bool run(const QString &statement);

    Connection &m_connection;
    QString m_name;
    bool m_open = false;
};
