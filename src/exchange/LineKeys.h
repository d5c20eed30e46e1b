#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// The keys the lines of a file have had, each with the first line that had
// it, so that a key the file repeats is named with its earlier line. They are
// kept in a private SQLite database in a temporary file (deleted when closed),
// apart from the database imported into: a file of any length takes the
// memory of a small page cache, and the import's transaction is not touched.
class LineKeys
{
public:
    LineKeys();
    ~LineKeys();
    LineKeys(const LineKeys &) = delete;
    LineKeys &operator=(const LineKeys &) = delete;

    // False when the temporary database could not be made (see error()).
    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Notes the key of the line: 0 when no earlier line had it, else that
    // line; -1 when the temporary database failed (see error()).
    long note(const QStringList &keyParts, long line);

private:
    void fail(const char *what);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_earlier = nullptr;
    QByteArray m_key;
    QString m_error;
};
