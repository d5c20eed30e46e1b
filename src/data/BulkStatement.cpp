#include "data/BulkStatement.h"

#include "data/Connection.h"
#include "data/SqlValue.h"

#include <QSqlError>

#include <sqlite3.h>

namespace {

// The text's UTF-8 in the bytes, reusing their room: most text is ASCII,
// which needs no conversion and no new allocation. True when the text holds
// no NUL character, so that its terminator ends it.
bool setUtf8(QByteArray &bytes, const QString &text)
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
    char *out = bytes.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(characters[i].unicode());
    return terminated;
}

// The bytes hold the text already: ASCII text compared unit by unit, with no
// copy of the string kept to compare against.
bool holdsText(const QByteArray &bytes, const QString &text)
{
    const qsizetype size = text.size();
    if (bytes.size() != size)
        return false;
    const QChar *characters = text.constData();
    const char *held = bytes.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = characters[i].unicode();
        if (c >= 0x80 || char(c) != held[i])
            return false;
    }
    return true;
}

QVariant variantOf(const CellValue &value)
{
    switch (value.kind()) {
    case CellValue::Kind::Null:
        return QVariant(QMetaType::fromType<QString>());
    case CellValue::Kind::Integer:
        return *value.toInteger();
    case CellValue::Kind::Decimal:
        return SqlValue::fromDecimal(value.toDecimal());
    case CellValue::Kind::Text:
        break;
    }
    return value.toText();
}

} // namespace

BulkStatement::BulkStatement(Connection &connection, const QString &sql)
    : m_connection(connection), m_query(connection.query())
{
    if (connection.engine() == Connection::Engine::SQLite) {
        m_sqlite = connection.nativeSqlite();
        if (!m_sqlite) {
            connection.recordError(QStringLiteral("-1"), QStringLiteral("The SQLite connection has no handle."));
            return;
        }
        const QByteArray text = sql.toUtf8();
        m_prepared = sqlite3_prepare_v3(m_sqlite, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                        &m_statement, nullptr)
                     == SQLITE_OK;
        if (!m_prepared) {
            recordSqliteError();
            return;
        }
        const auto parameters = size_t(sqlite3_bind_parameter_count(m_statement));
        m_boundTexts.resize(parameters);
        m_bound.resize(parameters);
        return;
    }
    m_prepared = m_query.prepare(sql);
    if (!m_prepared)
        connection.recordError(m_query.lastError());
}

BulkStatement::~BulkStatement()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

void BulkStatement::recordSqliteError()
{
    m_failed = true;
    m_connection.recordError(QString::number(sqlite3_extended_errcode(m_sqlite)),
                             QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
}

// The error is recorded at once; the next exec() fails without running.
void BulkStatement::bindFailed()
{
    recordSqliteError();
    m_bindFailed = true;
}

// SQLite takes new values only once the statement is back at its start.
void BulkStatement::resetIfStepped()
{
    if (m_stepped) {
        sqlite3_reset(m_statement);
        m_stepped = false;
    }
}

void BulkStatement::bindDecimalText(int position, const QByteArray &text)
{
    if (!m_prepared)
        return;
    if (!m_statement) {
        m_query.bindValue(position, QString::fromLatin1(text));
        return;
    }
    resetIfStepped();
    m_bound.at(size_t(position)).held = Binding::Held::Nothing;
    if (sqlite3_bind_text(m_statement, position + 1, text.constData(), int(text.size()), SQLITE_STATIC) != SQLITE_OK)
        bindFailed();
}

void BulkStatement::bind(int position, const CellValue &value)
{
    if (!m_prepared)
        return;
    if (!m_statement) {
        m_query.bindValue(position, variantOf(value));
        return;
    }
    resetIfStepped();
    if (position < 0 || size_t(position) >= m_bound.size()) {
        // Refused by SQLite as out of range, which records why.
        sqlite3_bind_null(m_statement, position + 1);
        bindFailed();
        return;
    }
    bindNative(size_t(position), value);
}

void BulkStatement::bindRow(const std::vector<CellValue> &row)
{
    if (!m_prepared)
        return;
    if (!m_statement) {
        for (size_t i = 0; i < row.size(); ++i)
            m_query.bindValue(int(i), variantOf(row[i]));
        return;
    }
    resetIfStepped();
    if (row.size() > m_bound.size()) {
        sqlite3_bind_null(m_statement, int(m_bound.size()) + 1);
        bindFailed();
        return;
    }
    for (size_t i = 0; i < row.size(); ++i)
        bindNative(i, row[i]);
}

void BulkStatement::bindNative(size_t position, const CellValue &value)
{
    // A binding outlasts the reset: a value repeated from the row before is
    // bound already. Decimals count as the same at other places, so they are
    // bound again.
    Binding &bound = m_bound[position];
    QByteArray &bytes = m_boundTexts[position];
    const int index = int(position) + 1;
    int result = SQLITE_OK;
    switch (value.kind()) {
    case CellValue::Kind::Null:
        if (bound.held == Binding::Held::Null)
            return;
        bound.held = Binding::Held::Null;
        result = sqlite3_bind_null(m_statement, index);
        break;
    case CellValue::Kind::Integer: {
        const std::int64_t integer = *value.toInteger();
        if (bound.held == Binding::Held::Integer && bound.integer == integer)
            return;
        bound.held = Binding::Held::Integer;
        bound.integer = integer;
        result = sqlite3_bind_int64(m_statement, index, integer);
        break;
    }
    case CellValue::Kind::Text:
    case CellValue::Kind::Decimal: {
        // Decimals go as their exact text; a number column's affinity stores
        // them as numbers. SQLite reads the bytes only when the statement
        // runs, so the same bytes take each row's text in turn. Bound up to
        // its terminator, SQLite knows the text ends there and need not copy
        // it to end it for length() in the column checks.
        const QString *text = value.text();
        if (text && bound.held == Binding::Held::Text && holdsText(bytes, *text))
            return;
        const bool terminated = text ? setUtf8(bytes, *text) : setUtf8(bytes, value.toText());
        bound.held = text ? Binding::Held::Text : Binding::Held::Nothing;
        result = sqlite3_bind_text(m_statement, index, bytes.constData(), terminated ? -1 : int(bytes.size()),
                                   SQLITE_STATIC);
        break;
    }
    }
    if (result != SQLITE_OK) {
        bound.held = Binding::Held::Nothing;
        bindFailed();
    }
}

bool BulkStatement::exec()
{
    m_failed = false;
    m_rowWaiting = false;
    m_done = false;
    if (!m_prepared) {
        m_failed = true;
        return false;
    }
    if (!m_statement) {
        if (!m_query.exec()) {
            m_failed = true;
            m_connection.recordError(m_query.lastError());
            return false;
        }
        return true;
    }
    if (m_stepped)
        sqlite3_reset(m_statement);
    if (m_bindFailed) {
        m_bindFailed = false;
        m_failed = true;
        return false;
    }
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        m_rowWaiting = true;
        m_stepped = true;
        return true;
    }
    // Reset at once, so that no statement holds the database between rows.
    sqlite3_reset(m_statement);
    m_stepped = false;
    m_done = true;
    if (result == SQLITE_DONE)
        return true;
    recordSqliteError();
    return false;
}

bool BulkStatement::next()
{
    if (!m_statement) {
        if (m_query.next())
            return true;
        if (m_query.lastError().isValid()) {
            m_failed = true;
            m_connection.recordError(m_query.lastError());
        }
        return false;
    }
    if (m_rowWaiting) {
        m_rowWaiting = false;
        return true;
    }
    if (m_done || m_failed)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    m_done = true;
    if (result != SQLITE_DONE)
        recordSqliteError();
    sqlite3_reset(m_statement);
    m_stepped = false;
    return false;
}

QVariant BulkStatement::value(int column) const
{
    if (!m_statement)
        return m_query.value(column);
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_NULL:
        return {};
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    }
}

int BulkStatement::changedRows() const
{
    return m_statement ? sqlite3_changes(m_sqlite) : m_query.numRowsAffected();
}
