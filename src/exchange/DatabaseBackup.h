#pragma once

#include <QString>

class Connection;

// A copy of a SQLite database taken through SQLite's online backup: page by
// page from the connection, so it holds what was committed when the copy
// was taken, also while another program has the file open with work it has
// not saved. The file is never copied as it lies on disk. The copy is built
// in a hidden temporary file beside the target (see TemporaryBeside) and
// takes the target's name only when complete; an existing target is never
// overwritten.
class DatabaseBackup
{
public:
    // Failed: the database could not be read; WriteFailed: the copy could not
    // be written (the error names the system's reason).
    enum class Result { Done, TargetExists, Failed, WriteFailed };

    explicit DatabaseBackup(Connection &source);

    Result copyTo(const QString &target);
    // Why the copy was not made.
    QString error() const { return m_error; }

private:
    Connection &m_source;
    QString m_error;
};
