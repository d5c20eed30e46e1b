/*
 * Streams producers with their history rows out of SQLite over one prepared statement, one
 * producer a call of next(). open() prepares the statement and, for a single producer, binds its
 * key; next() then gathers neighbouring rows for as long as the producer's rowid stays the same,
 * so the statement must give a producer's rows one after another. The end of a producer shows only
 * once the statement stands on the row after it, and m_onRow keeps that row for the following
 * call. A failed step ends the stream and leaves its text in m_error, which makes next() give
 * false.
 */
#include "rating/SqliteHistoryStream.h"

#include "data/SqliteColumn.h"
#include "data/Connection.h"
#include "data/DatabaseErrorLine.h"
#include "rating/HistoryRows.h"
#include "data/SqlValue.h"

#include <QVariant>

#include <sqlite3.h>

#include <algorithm>

namespace {

constexpr int keyColumns = 3;
// farm_info.ssn_taxid: null when the producer has no history rows.
constexpr int historyKeyColumn = 3;
// History value i stands in column 4 + i, so the five values fill columns 4 to 8, and the
// producer's rowid follows in 9. These positions must agree with the select list of statement().
constexpr int firstValueColumn = 4;
constexpr int producerRowIdColumn = 9;

// A key column as text. ASCII, as keys are, is taken as it stands; anything
// else as the driver converts it.
QString keyText(sqlite3_stmt *statement, int column)
{
    // SQLite can hold a number or a blob in a column whatever its declared type, so the stored
    // type is asked first.
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT)
        return sqliteColumnValue(statement, column).toString();
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    // Asked after sqlite3_column_text(), so that it counts the bytes of the UTF-8 form just
    // fetched.
    const int size = sqlite3_column_bytes(statement, column);
    if (std::all_of(text, text + size, [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(text, size);
    // Fetching UTF-16 can convert the value in place, so `text` must not be used from here on. The
    // size comes in bytes, two a code unit: 6 bytes are 3 units.
    return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_text16(statement, column)),
                              sqlite3_column_bytes16(statement, column) / 2);
}

} // namespace

std::unique_ptr<SqliteHistoryStream> SqliteHistoryStream::open(Connection &sqlca,
                                                               const std::optional<ProducerKey> &only, QString *error)
{
    sqlite3 *db = sqlca.nativeSqlite();
    if (!db) {
        *error = databaseErrorLine(QStringLiteral("-1"), QStringLiteral("the database is not a SQLite file"));
        return nullptr;
    }
    // The producer index and the history index give the order without a sort.
    const QByteArray sql = statement(
                               only ? QStringLiteral("WHERE p.ssn_taxid = ? AND p.state_code = ? AND p.county_code = ?")
                                    : QString(),
                               true, true)
                               .toUtf8();
    sqlite3_stmt *prepared = nullptr;
    const int code = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &prepared, nullptr);
    // The stream owns the statement before the code is looked at, so the early returns below
    // finalize it too. After a failed prepare it is null, which sqlite3_finalize() accepts.
    std::unique_ptr<SqliteHistoryStream> stream(new SqliteHistoryStream(sqlca, db, prepared));
    if (code != SQLITE_OK) {
        *error = stream->failure(code);
        return nullptr;
    }
    if (only) {
        int position = 0;
        // Parameter positions count from 1, and this order must match that of the WHERE clause
        // above.
        for (const QString *value : {&only->ssn_taxid, &only->state_code, &only->county_code}) {
            const QByteArray text = value->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since `text` is gone before the
            // statement is stepped.
            const int bound = sqlite3_bind_text(prepared, ++position, text.constData(), int(text.size()),
                                                SQLITE_TRANSIENT);
            if (bound != SQLITE_OK) {
                *error = stream->failure(bound);
                return nullptr;
            }
        }
    }
    return stream;
}

SqliteHistoryStream::SqliteHistoryStream(Connection &sqlca, sqlite3 *db, sqlite3_stmt *statement)
    : m_sqlca(sqlca), m_db(db), m_statement(statement)
{
}

SqliteHistoryStream::~SqliteHistoryStream()
{
    sqlite3_finalize(m_statement);
}

QString SqliteHistoryStream::failure(int code) const
{
    // Read first: sqlite3_errmsg() tells of the latest call on the handle, and another call could
    // replace its text.
    const QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    m_sqlca.recordError(QString::number(code), text);
    return databaseErrorLine(QString::number(code), text);
}

bool SqliteHistoryStream::step()
{
    // Stepping again after SQLITE_DONE would start the statement over and give the first producer
    // a second time.
    if (m_ended)
        return false;
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    m_ended = true;
    if (code != SQLITE_DONE)
        m_error = failure(code);
    return false;
}

std::optional<double> SqliteHistoryStream::number(int column, int places) const
{
    // One fetch of the column, then its type and value from it: each
    // sqlite3_column_* call finds the column again. The value is SQLite's
    // unprotected one, which is safe here: only this thread uses the
    // connection, and Qt's driver opens it without SQLite's mutex.
    sqlite3_value *value = sqlite3_column_value(m_statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return SqlValue::toDouble(qint64(sqlite3_value_int64(value)), places);
    case SQLITE_FLOAT:
        return SqlValue::toDouble(sqlite3_value_double(value), places);
    default:
        // Text and blobs go through the general conversion. One that is no number comes back null,
        // which next() tells from a stored NULL by the column's type.
        return SqlValue::toDouble(sqliteColumnValue(m_statement, column), places);
    }
}

bool SqliteHistoryStream::isSameProducer() const
{
    return sqlite3_column_int64(m_statement, producerRowIdColumn) == m_producerRowId;
}

// With rows of rowids 7, 7 and 9, the first call takes two rows, meets 9 and sets m_onRow; the
// second starts on 9 without stepping. A producer without history is still given, with `rows`
// empty.
bool SqliteHistoryStream::next(ProducerKey &key, HistoryRows &rows, QStringList &notices)
{
    rows.clear();
    notices.clear();
    if (!m_onRow && !step())
        return false;
    m_onRow = false;
    m_producerRowId = sqlite3_column_int64(m_statement, producerRowIdColumn);
    key.ssn_taxid = keyText(m_statement, 0);
    key.state_code = keyText(m_statement, 1);
    key.county_code = keyText(m_statement, 2);

    const int *places = historyPlaces();
    std::optional<double> values[historyColumnCount];
    for (;;) {
        if (sqlite3_column_type(m_statement, historyKeyColumn) != SQLITE_NULL) {
            for (int i = 0; i < historyColumnCount; ++i)
                values[i] = number(firstValueColumn + i, places[i]);
            // A null value over a column that is not NULL was stored as something other than a
            // number. The row is kept with that value null, and a notice names it by its first
            // value and the column.
            for (int i = 0; i < historyColumnCount; ++i) {
                if (!values[i] && sqlite3_column_type(m_statement, firstValueColumn + i) != SQLITE_NULL)
                    notices << notANumber(sqliteColumnValue(m_statement, firstValueColumn).toString(), i);
            }
            rows.append({values[0], values[1], values[2], values[3], values[4]});
        }
        if (!step())
            break;
        if (!isSameProducer()) {
            m_onRow = true;
            break;
        }
    }
    // An error met while looking for more rows fails the producer just read as well, since its
    // history may be incomplete.
    return m_error.isEmpty();
}
