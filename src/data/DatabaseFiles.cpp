/*
 * Tells whether a path leads to the SQLite database or a companion file, comparing first the
 * cleaned absolute paths and then the file identity. The text comparison also works for a file
 * that does not exist yet; the identity finds one reached through a link.
 */
#include "data/DatabaseFiles.h"

#include "data/Connection.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Whether the two paths name one file, by its device and inode: stat()
// opens nothing.
bool sameFile(const QString &a, const QString &b)
{
    // If either path cannot be examined the answer is false, so two missing files never count as
    // the same.
    struct stat first{};
    struct stat second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace

bool isDatabaseFile(const Connection &connection, const QString &path)
{
    if (connection.engine() != Connection::Engine::SQLite || path.isEmpty())
        return false;
    const QString database = QFileInfo(connection.Database.trimmed()).absoluteFilePath();
    const QString chosen = QFileInfo(path).absoluteFilePath();
    // Companions are the full database name plus a suffix: "/d/a.db" gives "/d/a.db-wal".
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString companion = database + QLatin1String(suffix);
        if (QDir::cleanPath(chosen) == QDir::cleanPath(companion) || sameFile(chosen, companion))
            return true;
    }
    return false;
}
