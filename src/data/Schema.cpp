/*
 * Picks the creation script that suits the connection's engine and runs it statement by statement
 * under one savepoint, so the tables come into being together or not at all.
 */
#include "data/Schema.h"

#include "data/Connection.h"
#include "data/Savepoint.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

QStringList Schema::tableNames()
{
    return {QStringLiteral("producer_info"), QStringLiteral("farm_info"),  QStringLiteral("current_nisilage_rate"),
            QStringLiteral("tuvary_92"),     QStringLiteral("t_yield"),    QStringLiteral("st_cnty"),
            QStringLiteral("state_abbrev"),  QStringLiteral("agency_db"),  QStringLiteral("company_db")};
}

QString Schema::script(const Connection &connection)
{
    const QString resource = connection.engine() == Connection::Engine::PostgreSQL
                                 ? QStringLiteral(":/schema/postgresql.sql")
                                 : QStringLiteral(":/schema/sqlite.sql");
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool Schema::create(Connection &connection)
{
    QString text = script(connection);
    // Drop comment lines, then run one statement per semicolon.
    QStringList lines;
    // Comment lines go first so that a semicolon inside one does not cut a statement in two. The
    // split knows nothing of SQL quoting: scripts must keep semicolons out of string literals,
    // trailing comments and trigger bodies.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines << line;
    }
    Savepoint savepoint(connection, Savepoint::Access::Write);
    if (!savepoint.isOpen())
        return false;
    QSqlQuery query(connection.database());
    for (const QString &statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (statement.trimmed().isEmpty())
            continue;
        if (!query.exec(statement)) {
            connection.recordError(query.lastError());
            // Leaving without release() lets the savepoint's destructor undo the tables created so
            // far.
            return false;
        }
    }
    return savepoint.release();
}
