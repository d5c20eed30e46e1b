#include "Savepoint.h"

#include "Connection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
int savepointCounter = 0;
}

Savepoint::Savepoint(Connection &connection)
    : m_connection(connection), m_name(QStringLiteral("tuvary_sp_%1").arg(++savepointCounter))
{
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
    // The error that caused the rollback stays the one recorded.
    QSqlQuery query(m_connection.database());
    query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    query.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}
