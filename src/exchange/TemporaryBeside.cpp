/*
 * Builds temporary file names that carry their machine and process, and deletes those whose
 * process is gone. The pattern in removeStale() must match what pathFor() writes, or leftovers
 * would stay.
 */
#include "exchange/TemporaryBeside.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace {

// The machine's name as it may stand in a file name.
QString machine()
{
    QString name = QSysInfo::machineHostName();
    static const QRegularExpression notAllowed(QStringLiteral("[^A-Za-z0-9-]"));
    // Points separate the parts of the temporary name, so "office.lan" becomes "office-lan".
    name.replace(notAllowed, QStringLiteral("-"));
    return name.isEmpty() ? QStringLiteral("host") : name;
}

bool runs(qint64 pid)
{
    // Signal 0 only asks whether the process exists. Any error but ESRCH, such as a missing
    // permission, counts as running, so its file is kept.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

namespace TemporaryBeside {

QString pathFor(const QString &target)
{
    const QFileInfo info(target);
    // The random part lets one process build several files for the same target.
    return info.dir().filePath(QStringLiteral(".%1.%2.%3-%4.tmp")
                                   .arg(info.fileName(), machine())
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

void removeStale(const QString &folder)
{
    static const QRegularExpression temporary(
        QStringLiteral("^\\..+\\.([A-Za-z0-9-]+)\\.(\\d+)-[0-9a-f]{8}\\.tmp(-journal|-wal|-shm)?$"));
    const QDir dir(folder);
    const QString here = machine();
    // The names start with a point, so they are listed only with QDir::Hidden.
    for (const QString &name : dir.entryList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = temporary.match(name);
        if (match.hasMatch() && match.captured(1) == here && !runs(match.captured(2).toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace TemporaryBeside
