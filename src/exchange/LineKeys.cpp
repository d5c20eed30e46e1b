/*
 * Finds repeated keys by inserting each one into a table whose primary key refuses a second copy.
 * The constructor makes the table, prepares both statements and leaves one transaction open, which
 * is never committed because the data is dropped on closing. note() tries the insert first, so
 * that only a repeated key costs a lookup. The first failure fills m_error, and note() then
 * answers -1 without touching the database.
 */
#include "exchange/LineKeys.h"

#include <sqlite3.h>

#include <cstdint>

namespace {

// Its pages for the keys; the rest stays in the temporary file.
const char setup[] = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -8192; "
                     "CREATE TABLE line_key (key BLOB PRIMARY KEY, line INTEGER NOT NULL) WITHOUT ROWID; "
                     "BEGIN";

} // namespace

LineKeys::LineKeys()
{
    // An empty name is a private database in a temporary file.
    if (sqlite3_open_v2("", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        fail("cannot make the temporary database for the lines' keys");
        return;
    }
    // The setup runs first, since both statements name the table it creates.
    if (sqlite3_exec(m_db, setup, nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(m_db, "INSERT INTO line_key (key, line) VALUES (?, ?) ON CONFLICT DO NOTHING", -1,
                              &m_insert, nullptr)
               != SQLITE_OK
        || sqlite3_prepare_v2(m_db, "SELECT line FROM line_key WHERE key = ?", -1, &m_earlier, nullptr) != SQLITE_OK)
        fail("cannot make the temporary database for the lines' keys");
}

LineKeys::~LineKeys()
{
    // SQLite refuses to close a connection that still has statements, so they go first.
    sqlite3_finalize(m_insert);
    sqlite3_finalize(m_earlier);
    sqlite3_close(m_db);
}

void LineKeys::fail(const char *what)
{
    m_error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                           QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory"));
}

long LineKeys::note(const QStringList &keyParts, long line)
{
    if (!isReady())
        return -1;
    // Each part with its length before it, so that no two keys share bytes.
    m_key.resize(0);
    for (const QString &part : keyParts) {
        const QByteArray bytes = part.toUtf8();
        const auto length = std::uint32_t(bytes.size());
        // Without the lengths, the parts "1", "23" and "12", "3" would both give "123".
        m_key.append(reinterpret_cast<const char *>(&length), sizeof length);
        m_key.append(bytes);
    }
    // SQLITE_STATIC makes no copy: m_key must stay unchanged until the statement has been stepped
    // and reset.
    sqlite3_bind_blob(m_insert, 1, m_key.constData(), int(m_key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(m_insert, 2, line);
    const int inserted = sqlite3_step(m_insert);
    sqlite3_reset(m_insert);
    if (inserted != SQLITE_DONE) {
        fail("cannot note the key of a line in the temporary database");
        return -1;
    }
    // A refused duplicate also ends in SQLITE_DONE; only the count of changed rows tells it from a
    // new key.
    if (sqlite3_changes(m_db) > 0)
        return 0;
    sqlite3_bind_blob(m_earlier, 1, m_key.constData(), int(m_key.size()), SQLITE_STATIC);
    const bool found = sqlite3_step(m_earlier) == SQLITE_ROW;
    // The column has to be read before the reset, which ends access to the row.
    const long earlier = found ? long(sqlite3_column_int64(m_earlier, 0)) : -1;
    sqlite3_reset(m_earlier);
    if (!found)
        fail("cannot find a line's key in the temporary database");
    return earlier;
}
