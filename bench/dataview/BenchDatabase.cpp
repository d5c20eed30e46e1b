/*
 * Builds a SQLite file in a temporary directory, connects to it and creates the schema, so that a
 * benchmark starts on tables it fills itself. The constructor reports failure through the ready
 * flag, which has to be checked before rows are inserted. The memory figures at the end come from
 * the Linux /proc file system and need no database.
 */
#include "BenchDatabase.h"

#include "data/Schema.h"

#include <QFile>
#include <QSqlError>

#include <cstdio>

BenchDatabase::BenchDatabase() : m_connection(std::make_unique<Connection>())
{
    const QString path = m_dir.filePath(QStringLiteral("bench.db"));
    // An empty file is an empty SQLite database; the connection never creates one.
    QFile(path).open(QIODevice::WriteOnly);
    m_connection->DBMS = QStringLiteral("SQLite");
    m_connection->Database = path;
    if (m_connection->connect() != 0 || !Schema::create(*m_connection) || !m_connection->commit()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(m_connection->dbErrorText()));
        return;
    }
    m_ready = true;
}

bool BenchDatabase::insertRows(const QString &sql, int rows,
                               const std::function<void(QSqlQuery &insert, int row)> &bindRow)
{
    if (!m_connection->beginWrite())
        return false;
    QSqlQuery insert(m_connection->database());
    insert.prepare(sql);
    for (int row = 0; row < rows; ++row) {
        // Positional binding starts over after each exec(), so one prepared statement serves all
        // rows.
        bindRow(insert, row);
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return m_connection->commit();
}

namespace {

double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:   51200 kB" loses its prefix and outer blanks, leaves "51200" before the first
        // space, and gives 50.0.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

double residentMegabytes()
{
    return statusMegabytes("VmRSS");
}

double peakResidentMegabytes()
{
    return statusMegabytes("VmHWM");
}
