#include "data/Savepoint.h"

#include "data/Connection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
int savepointCounter = 0;
}

Savepoint::Savepoint(Connection &connection, Access access)
    : m_connection(connection), m_name(QStringLiteral("tuvary_sp_%1").arg(++savepointCounter))
{
    if (!connection.reopenIfLost())
        return;
    if (access == Access::Write) {
        m_beganWrite = !connection.isWriting();
        if (!connection.beginWrite())
            return;
    }
    m_open = run(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    if (m_open)
        rollback();
}

bool Savepoint::run(const QString &statement)
{
    QSqlQuery query(m_connection.database());
    if (!query.exec(statement)) {
        m_connection.recordError(query.lastError());
        return false;
    }
    return true;
}

bool Savepoint::release()
{
    if (!m_open)
        return false;
    m_open = false;
    return run(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

void Savepoint::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    // A lost connection took the savepoint with it.
    if (!m_connection.isConnected() || m_connection.isLost())
        return;
    // Nothing but this savepoint's work was pending: ending the whole
    // transaction also lets go of SQLite's write lock, so other programs can
    // write while the operator corrects the entries.
    if (m_beganWrite && m_connection.engine() == Connection::Engine::SQLite) {
        const QString code = m_connection.dbErrorCode();
        const QString text = m_connection.dbErrorText();
        m_connection.rollbackWrite();
        if (!code.isEmpty())
            m_connection.recordError(code, text);
        return;
    }
    // The error that caused the rollback stays the one recorded.
    QSqlQuery query(m_connection.database());
    query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    query.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

bool Savepoint::commit()
{
    if (!m_open)
        return false;
    if (m_connection.commit()) {
        m_open = false;
        return true;
    }
    const QString code = m_connection.dbErrorCode();
    const QString text = m_connection.dbErrorText();
    // PostgreSQL ends its transaction on a failed commit, savepoint and all.
    // A SQLite commit that met a lock leaves the transaction open.
    if (m_connection.engine() == Connection::Engine::SQLite && m_connection.isWriting())
        rollback();
    m_open = false;
    m_connection.recordError(code, text);
    return false;
}
