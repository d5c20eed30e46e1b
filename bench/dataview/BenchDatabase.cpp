#include "BenchDatabase.h"

#include "Schema.h"

#include <QFile>

BenchDatabase::BenchDatabase() : m_connection(std::make_unique<Connection>())
{
    const QString path = m_dir.filePath(QStringLiteral("bench.db"));
    // An empty file is an empty SQLite database; the connection never creates one.
    QFile(path).open(QIODevice::WriteOnly);
    m_connection->DBMS = QStringLiteral("SQLite");
    m_connection->Database = path;
    if (m_connection->connect() != 0 || !Schema::create(*m_connection) || !m_connection->commit()) {
        m_error = m_connection->dbErrorText();
        return;
    }
    m_ready = true;
}

namespace {

double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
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
