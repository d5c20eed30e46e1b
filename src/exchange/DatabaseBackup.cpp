#include "exchange/DatabaseBackup.h"

#include "data/Connection.h"
#include "exchange/TemporaryBeside.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// How long the copy waits, in steps, for a moment when no other program
// holds the source file locked.
const int lockRetries = 50;
const int lockRetryMs = 100;

QString sqliteText(sqlite3 *db)
{
    return QStringLiteral("database error %1: %2")
        .arg(sqlite3_extended_errcode(db))
        .arg(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Why the copy could not be written: the system's reason where SQLite met
// one ("No space left on device"), else SQLite's own.
QString writeFailure(sqlite3 *copy)
{
    int systemError = copy ? sqlite3_system_errno(copy) : 0;
    // SQLite keeps no system error for a full disk; a new copy cannot have
    // reached its page limit.
    if (systemError == 0 && copy && sqlite3_errcode(copy) == SQLITE_FULL)
        systemError = ENOSPC;
    return systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : sqliteText(copy);
}

// Removes the temporary copy and whatever SQLite kept beside it.
void removeTemporary(const QString &temporary)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(temporary + QLatin1String(suffix));
}

} // namespace

DatabaseBackup::DatabaseBackup(Connection &source) : m_source(source)
{
}

DatabaseBackup::Result DatabaseBackup::copyTo(const QString &target)
{
    m_error.clear();
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        m_error = QStringLiteral("%1 exists already; a backup never overwrites a file").arg(target);
        return Result::TargetExists;
    }
    sqlite3 *source = m_source.nativeSqlite();
    if (m_source.engine() != Connection::Engine::SQLite || !source) {
        m_error = QStringLiteral("only a SQLite database can be copied this way");
        return Result::Failed;
    }

    TemporaryBeside::removeStale(targetInfo.absolutePath());
    const QString temporary = TemporaryBeside::pathFor(target);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    sqlite3 *copy = nullptr;
    if (sqlite3_open_v2(temporaryName.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        m_error = QStringLiteral("cannot create %1: %2").arg(target, writeFailure(copy));
        sqlite3_close(copy);
        removeTemporary(temporary);
        return Result::WriteFailed;
    }

    sqlite3_backup *backup = sqlite3_backup_init(copy, "main", source, "main");
    int result = backup ? SQLITE_OK : sqlite3_errcode(copy);
    if (backup) {
        // All pages in one step: a writer elsewhere cannot slip in between.
        for (int attempt = 0;; ++attempt) {
            result = sqlite3_backup_step(backup, -1);
            if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || attempt == lockRetries)
                break;
            QThread::msleep(lockRetryMs);
        }
        sqlite3_backup_finish(backup);
    }
    if (result != SQLITE_DONE) {
        // An error of the copy's own handle is one of writing it.
        const bool writing = sqlite3_errcode(copy) != SQLITE_OK;
        m_error = result == SQLITE_BUSY || result == SQLITE_LOCKED
                      ? QStringLiteral("cannot copy the database: another program held it locked for %1 s")
                            .arg(lockRetries * lockRetryMs / 1000)
                  : writing ? QStringLiteral("cannot write %1: %2").arg(target, writeFailure(copy))
                            : QStringLiteral("cannot copy the database: %1").arg(sqliteText(source));
        sqlite3_close(copy);
        removeTemporary(temporary);
        return writing ? Result::WriteFailed : Result::Failed;
    }
    if (sqlite3_close(copy) != SQLITE_OK) {
        m_error = QStringLiteral("cannot write %1: %2").arg(target, writeFailure(copy));
        removeTemporary(temporary);
        return Result::WriteFailed;
    }

    // A new link fails when the name is taken, where a rename would replace it.
    const bool linked = ::link(temporaryName.constData(), QFile::encodeName(target).constData()) == 0;
    const int linkError = errno;
    removeTemporary(temporary);
    if (!linked) {
        m_error = linkError == EEXIST
                      ? QStringLiteral("%1 exists already; a backup never overwrites a file").arg(target)
                      : QStringLiteral("cannot create %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(linkError)));
        return linkError == EEXIST ? Result::TargetExists : Result::WriteFailed;
    }
    return Result::Done;
}
