#include "reference/SqliteRateInserter.h"

#include "data/Connection.h"

#include <QVariant>

#include <sqlite3.h>

namespace {

// The text as UTF-8 in a buffer that is reused row after row: rate files are
// plain ASCII, which needs no conversion and no new allocation. True when the
// text holds no NUL character, so that its terminator ends it.
bool utf8Into(const QString &text, QByteArray &bytes)
{
    const qsizetype size = text.size();
    const QChar *characters = text.constData();
    bool terminated = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = characters[i].unicode();
        if (c >= 0x80) {
            bytes = text.toUtf8();
            return !text.contains(QChar(0));
        }
        terminated = terminated && c != 0;
    }
    bytes.resize(size);
    char *to = bytes.data();
    for (qsizetype i = 0; i < size; ++i)
        to[i] = char(characters[i].unicode());
    return terminated;
}

} // namespace

SqliteRateInserter::SqliteRateInserter(Connection &sqlca) : m_sqlca(sqlca), m_db(sqlca.nativeSqlite()) {}

SqliteRateInserter::~SqliteRateInserter()
{
    sqlite3_finalize(m_statement);
}

bool SqliteRateInserter::recordError()
{
    m_sqlca.recordError(QString::number(sqlite3_extended_errcode(m_db)), QString::fromUtf8(sqlite3_errmsg(m_db)));
    return false;
}

bool SqliteRateInserter::prepare(const QByteArray &statement)
{
    if (!m_db) {
        m_sqlca.recordError(QStringLiteral("-1"), QStringLiteral("The SQLite connection gives no handle to write with."));
        return false;
    }
    if (sqlite3_prepare_v3(m_db, statement.constData(), int(statement.size()), SQLITE_PREPARE_PERSISTENT, &m_statement,
                           nullptr)
        != SQLITE_OK)
        return recordError();
    return true;
}

bool SqliteRateInserter::insert(const std::vector<CellValue> &row)
{
    int result = SQLITE_OK;
    m_texts.resize(row.size());
    m_bound.resize(row.size());
    for (size_t i = 0; i < row.size() && result == SQLITE_OK; ++i) {
        const int parameter = int(i) + 1;
        const CellValue &value = row[i];
        // A binding outlasts the reset: a value repeated from the row before
        // is bound already. Decimals count as the same at other places, so
        // they are bound again.
        if (m_bound[i] && value.kind() != CellValue::Kind::Decimal && m_bound[i]->sameAs(value))
            continue;
        m_bound[i].reset();
        switch (value.kind()) {
        case CellValue::Kind::Null:
            result = sqlite3_bind_null(m_statement, parameter);
            break;
        case CellValue::Kind::Integer:
            result = sqlite3_bind_int(m_statement, parameter, *value.toInteger());
            break;
        case CellValue::Kind::Text:
        case CellValue::Kind::Decimal: {
            // Decimals go as their exact text, as everywhere else; the
            // column's numeric affinity stores them as numbers.
            // Kept until the step has run, so SQLite need not copy it. Bound
            // up to its terminator, SQLite knows the text ends there and
            // need not copy it to end it for length() in the column checks.
            QByteArray &text = m_texts[i];
            const bool terminated = utf8Into(value.toText(), text);
            result = sqlite3_bind_text(m_statement, parameter, text.constData(), terminated ? -1 : int(text.size()),
                                       SQLITE_STATIC);
            break;
        }
        }
        if (result == SQLITE_OK)
            m_bound[i] = value;
    }
    if (result == SQLITE_OK)
        result = sqlite3_step(m_statement);
    const bool done = result == SQLITE_DONE;
    if (!done)
        recordError();
    sqlite3_reset(m_statement);
    return done;
}
