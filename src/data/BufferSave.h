#pragma once

#include <QList>

class Connection;
class DataViewBuffer;

// The save of a window: writes every buffer's changes inside one savepoint,
// commits, and only then marks the rows saved. A failed write or commit is
// reported once, with the database's code and text, and leaves the database
// and every buffer as they were before, so the operator can save again.
bool saveBuffers(Connection &connection, const QList<DataViewBuffer *> &buffers);
