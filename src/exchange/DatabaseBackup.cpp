#include "DatabaseBackup.h"

#include "Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

    const QString temporary = targetInfo.dir().filePath(
        QStringLiteral(".%1.%2-%3.tmp")
            .arg(targetInfo.fileName())
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    sqlite3 *copy = nullptr;
    if (sqlite3_open_v2(temporaryName.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        m_error = QStringLiteral("cannot create %1: %2").arg(temporary, sqliteText(copy));
        sqlite3_close(copy);
        QFile::remove(temporary);
        return Result::Failed;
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
        m_error = QStringLiteral("cannot copy the database: %1")
                      .arg(result == SQLITE_BUSY || result == SQLITE_LOCKED
                               ? QStringLiteral("another program held it locked for %1 s").arg(lockRetries * lockRetryMs / 1000)
                               : sqliteText(copy));
        sqlite3_close(copy);
        QFile::remove(temporary);
        return Result::Failed;
    }
    if (sqlite3_close(copy) != SQLITE_OK) {
        m_error = QStringLiteral("cannot finish %1").arg(temporary);
        QFile::remove(temporary);
        return Result::Failed;
    }

    // A new link fails when the name is taken, where a rename would replace it.
    const bool linked = ::link(temporaryName.constData(), QFile::encodeName(target).constData()) == 0;
    const int linkError = errno;
    QFile::remove(temporary);
    if (!linked) {
        m_error = linkError == EEXIST
                      ? QStringLiteral("%1 exists already; a backup never overwrites a file").arg(target)
                      : QStringLiteral("cannot create %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(linkError)));
        return linkError == EEXIST ? Result::TargetExists : Result::Failed;
    }
    return Result::Done;
}
