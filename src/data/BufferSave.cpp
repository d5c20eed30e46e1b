#include "BufferSave.h"

#include "Connection.h"
#include "DatabaseErrorMessage.h"
#include "DataViewBuffer.h"
#include "Messages.h"
#include "Savepoint.h"

namespace {

void reportFailure(const Connection &connection, const QString &what)
{
    Messages::show(QStringLiteral("Database Error"),
                   QStringLiteral("%1\nNothing was saved; the changes are kept and can be saved again.").arg(what)
                       + databaseErrorDetail(connection),
                   Messages::Icon::StopSign);
}

} // namespace

bool saveBuffers(Connection &connection, const QList<DataViewBuffer *> &buffers)
{
    Savepoint savepoint(connection, Savepoint::Access::Write);
    if (!savepoint.isOpen()) {
        reportFailure(connection, QStringLiteral("The changes could not be saved."));
        return false;
    }
    for (DataViewBuffer *buffer : buffers) {
        // Each buffer reports its own failure; the savepoint then undoes what
        // the buffers before it wrote.
        if (buffer->writeChanges() != 1)
            return false;
    }
    if (!savepoint.commit()) {
        reportFailure(connection, QStringLiteral("The changes could not be committed."));
        return false;
    }
    for (DataViewBuffer *buffer : buffers)
        buffer->resetupdate();
    return true;
}
