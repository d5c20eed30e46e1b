/*
 * Runs one parameterised query again and again and hands back the first column of the first row.
 * The statement is prepared on the first fetch() and kept until the destructor finalizes it, so
 * later calls only bind, step and reset. Failures go through failed(), which records the code and
 * SQLite's message on the connection and resets the statement if there is one.
 */
#include "rating/SqliteLookup.h"

#include "data/Connection.h"

#include <sqlite3.h>

SqliteLookup::SqliteLookup(Connection &sqlca, const QString &sql) : m_sqlca(sqlca), m_sql(sql.toUtf8()) {}

SqliteLookup::~SqliteLookup()
{
    sqlite3_finalize(m_statement);
}

bool SqliteLookup::failed(int code)
{
    sqlite3 *db = m_sqlca.nativeSqlite();
    m_sqlca.recordError(QString::number(code),
                        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("the database is not a SQLite file"));
    if (m_statement)
        sqlite3_reset(m_statement);
    return false;
}

bool SqliteLookup::fetch(std::initializer_list<QVariant> values, QVariant *first, bool *found)
{
    *first = QVariant();
    *found = false;
    if (!m_statement) {
        sqlite3 *db = m_sqlca.nativeSqlite();
        if (!db)
            return failed(SQLITE_MISUSE);
        const int code = sqlite3_prepare_v2(db, m_sql.constData(), int(m_sql.size()), &m_statement, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            return failed(code);
        }
    }
    int position = 0;
    for (const QVariant &value : values) {
        ++position;
        int code;
        if (value.typeId() == QMetaType::Int) {
            code = sqlite3_bind_int(m_statement, position, value.toInt());
        } else {
            const QString text = value.toString();
            // The length is in bytes, two for each UTF-16 unit, so "123" passes 6.
            // SQLITE_TRANSIENT makes SQLite copy the text, because `text` is gone by the time the
            // statement is stepped.
            code = sqlite3_bind_text16(m_statement, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                                       SQLITE_TRANSIENT);
        }
        if (code != SQLITE_OK)
            return failed(code);
    }
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW) {
        *found = true;
        switch (sqlite3_column_type(m_statement, 0)) {
        case SQLITE_INTEGER:
            *first = QVariant(qlonglong(sqlite3_column_int64(m_statement, 0)));
            break;
        case SQLITE_FLOAT:
            *first = QVariant(sqlite3_column_double(m_statement, 0));
            break;
        case SQLITE_NULL:
            break;
        default:
            *first = QVariant(QString(static_cast<const QChar *>(sqlite3_column_text16(m_statement, 0)),
                                      sqlite3_column_bytes16(m_statement, 0) / 2));
            break;
        }
    } else if (code != SQLITE_DONE) {
        return failed(code);
    }
    // No second row is asked for. The reset ends the read, and SQLite refuses to bind new values
    // to a statement that is still in the middle of one.
    sqlite3_reset(m_statement);
    return true;
}
