#pragma once

#include <QString>

// The hidden file a new file is built in beside its place, named after the
// file, the machine and the process (".copy.db.office1.4711-1a2b3c4d.tmp"),
// so that it is moved or linked into place in one step when complete. A
// process killed midway leaves its file behind: the next one that builds a
// file in that folder removes what processes of this machine that no longer
// run have left (SQLite's -journal, -wal and -shm files of it too). Files of
// another machine on a shared folder are left alone.
namespace TemporaryBeside {

QString pathFor(const QString &target);

// Removes the stale temporary files of the folder.
void removeStale(const QString &folder);

} // namespace TemporaryBeside
