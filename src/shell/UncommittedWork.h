#pragma once

#include <QString>
#include <QStringList>

class Connection;
class QObject;

// Windows leave writes in the connection's transaction for their save to
// commit; any commit makes all of them permanent. These name the windows
// that another window's commit would take along.

// The titles of the windows other than `except` with uncommitted writes.
QStringList windowsWithUncommittedWrites(const Connection &sqlca, const QObject *except);

// Before a commit that is not a save of those windows (a producer deleted, a
// rate load): when other windows hold uncommitted writes, asks whether they
// may be saved with it. True to go on, also when there are none.
bool confirmCommitWithOtherWindows(const Connection &sqlca, const QObject *except, const QString &action);
