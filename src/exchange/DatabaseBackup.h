#pragma once

#include <QString>

class Connection;

// A copy of a SQLite database taken through SQLite's online backup: page by
// page from the connection, so it holds what was committed when the copy
// was taken, also while another program has the file open with work it has
// not saved. The file is never copied as it lies on disk. The copy is built
// in a temporary file beside the target and takes the target's name only
// when complete; an existing target is never overwritten.
class DatabaseBackup
{
public:
    enum class Result { Done, TargetExists, Failed };

    explicit DatabaseBackup(Connection &source);

    Result copyTo(const QString &target);
    // Why the copy was not made.
    QString error() const { return m_error; }

private:
    Connection &m_source;
    QString m_error;
};
