/*
 * Writes several buffers as one unit under a savepoint. saveBuffers() and writeBuffers() share
 * writeUnder() and differ in the ending: the first commits and resets the buffers, the second
 * releases the savepoint and leaves the commit to a later save. Both touch the buffers' saved
 * state only after that ending succeeds; an earlier return leaves the undoing to the savepoint.
 */
#include "data/BufferSave.h"

#include "data/Connection.h"
#include "data/DatabaseErrorMessage.h"
#include "data/DataViewBuffer.h"
#include "core/Messages.h"
#include "data/Savepoint.h"

#include <QStringList>

#include <algorithm>

namespace {

// Takes the error detail from the connection, so it must be called before other database work
// replaces that error.
void reportFailure(const Connection &connection, const QString &what)
{
    Messages::show(QStringLiteral("Database Error"),
                   QStringLiteral("%1\nNothing was saved; the changes are kept and can be saved again.").arg(what)
                       + databaseErrorDetail(connection),
                   Messages::Icon::StopSign);
}

// Writes every buffer and checks their parents under the savepoint; each
// buffer reports its own failure.
bool writeUnder(const QList<DataViewBuffer *> &buffers,
                const std::function<void(DataViewBuffer *written)> &afterWrite, bool reportOrphans = true)
{
    // All writes come before any parent check, so a row may be written ahead of a parent held in a
    // later buffer.
    for (DataViewBuffer *buffer : buffers) {
        if (buffer->writeChanges() != 1)
            return false;
        if (afterWrite)
            afterWrite(buffer);
    }
    // Stops at the first buffer that fails, so later ones are neither checked nor reported.
    return std::all_of(buffers.begin(), buffers.end(),
                       [&](DataViewBuffer *buffer) { return buffer->checkParents(reportOrphans); });
}

// Names each table once, in buffer order: buffers on A, B and A give "A and B".
QString tablesOf(const QList<DataViewBuffer *> &buffers)
{
    QStringList tables;
    for (const DataViewBuffer *buffer : buffers) {
        if (!tables.contains(buffer->definition().updateTable))
            tables << buffer->definition().updateTable;
    }
    return tables.join(QStringLiteral(" and "));
}

bool anyPending(const QList<DataViewBuffer *> &buffers)
{
    return std::any_of(buffers.begin(), buffers.end(),
                       [](const DataViewBuffer *buffer) { return buffer->hasPendingChanges(); });
}

} // namespace

bool saveBuffers(Connection &connection, const QList<DataViewBuffer *> &buffers)
{
    // Opened even with no pending changes, so writes left uncommitted by writeBuffers() still
    // reach the commit.
    Savepoint savepoint(connection, Savepoint::Access::Write);
    if (!savepoint.isOpen()) {
        reportFailure(connection, QStringLiteral("The changes to %1 could not be saved.").arg(tablesOf(buffers)));
        return false;
    }
    // The savepoint undoes what the buffers before a failed one wrote.
    if (!writeUnder(buffers, {}))
        return false;
    if (!savepoint.commit()) {
        reportFailure(connection, QStringLiteral("The changes to %1 could not be committed.").arg(tablesOf(buffers)));
        return false;
    }
    for (DataViewBuffer *buffer : buffers)
        buffer->resetupdate();
    return true;
}

bool writeBuffers(Connection &connection, const QList<DataViewBuffer *> &buffers,
                  const std::function<void(DataViewBuffer *written)> &afterWrite, MissingParent missingParent)
{
    // Nothing to write takes no write lock.
    if (!anyPending(buffers))
        return true;
    Savepoint savepoint(connection, Savepoint::Access::Write);
    if (!savepoint.isOpen()) {
        reportFailure(connection, QStringLiteral("The changes to %1 could not be written.").arg(tablesOf(buffers)));
        return false;
    }
    // The deferral below reads resultCode(), so an error left by earlier work would make a missing
    // parent look like a failed write.
    connection.recordSuccess();
    const bool defer = missingParent == MissingParent::Defer;
    // Deferring returns true although nothing stays written; the buffers skip
    // keepWrittenUntilCommit(). A real database error still returns false.
    if (!writeUnder(buffers, afterWrite, !defer)) {
        // A missing parent leaves no error behind: the rows only wait.
        return defer && connection.resultCode() == 0;
    }
    if (!savepoint.release()) {
        reportFailure(connection, QStringLiteral("The changes to %1 could not be written.").arg(tablesOf(buffers)));
        return false;
    }
    for (DataViewBuffer *buffer : buffers)
        buffer->keepWrittenUntilCommit();
    return true;
}
