#pragma once

#include <QList>

#include <functional>

class Connection;
class DataViewBuffer;

// The save of a window: writes every buffer's changes inside one savepoint,
// checks that every row written still has the row it belongs to, commits,
// and only then marks the rows saved. A failed write or commit is reported
// once, with the database's code and text, and leaves the database and every
// buffer as they were before, so the operator can save again.
bool saveBuffers(Connection &connection, const QList<DataViewBuffer *> &buffers);

// What writeBuffers() does with rows whose parent row is missing.
enum class MissingParent {
    Refuse, // reported as a conflict: nothing is written
    Defer,  // nothing is written and nothing said: the rows wait for the save
};

// The same without the commit: the buffers' writes stay in the transaction
// for a later save to commit, all of them or, on a failure, none.
// `afterWrite` runs after each buffer wrote, before the next one writes (a
// worksheet moves its crop years to a changed producer key only once the
// producer row took the key). True when written, or deferred.
bool writeBuffers(Connection &connection, const QList<DataViewBuffer *> &buffers,
                  const std::function<void(DataViewBuffer *written)> &afterWrite = {},
                  MissingParent missingParent = MissingParent::Refuse);
