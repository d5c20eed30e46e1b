/*
 * Runs one prepared SQL statement again and again with fresh values, through the SQLite C API when
 * the connection's engine is SQLite and through a QSqlQuery otherwise. The constructor prepares,
 * the bind calls fill positions counted from 0, exec() runs the statement, and next() followed by
 * value() walks its rows. A non-null m_statement is what sends a call down the SQLite path. Errors
 * are recorded on the connection.
 */
#include "exchange/BulkStatement.h"

#include "data/Connection.h"
#include "data/SqlValue.h"

#include <QSqlError>

#include <sqlite3.h>

namespace {

// The text's UTF-8 in the bytes, reusing their room: most text is ASCII.
void setUtf8(QByteArray &bytes, const QString &text)
{
    bytes.resize(text.size());
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // From 0x80 on a character needs more than one byte: "é" (0xE9) ends the quick copy, and
        // the whole text is converted anew.
        if (c >= 0x80) {
            bytes = text.toUtf8();
            return;
        }
        out[i] = char(c);
    }
}

} // namespace

BulkStatement::BulkStatement(Connection &connection, const QString &sql)
    : m_connection(connection), m_query(connection.database())
{
    if (connection.engine() == Connection::Engine::SQLite) {
        m_sqlite = connection.nativeSqlite();
        if (!m_sqlite) {
            connection.recordError(QStringLiteral("-1"), QStringLiteral("The SQLite connection has no handle."));
            return;
        }
        const QByteArray text = sql.toUtf8();
        m_prepared = sqlite3_prepare_v2(m_sqlite, text.constData(), int(text.size()), &m_statement, nullptr) == SQLITE_OK;
        if (!m_prepared) {
            recordSqliteError();
            return;
        }
        // Each parameter has its own bytes, kept as long as the object, because bind() lets SQLite
        // point into them.
        m_boundTexts.resize(size_t(sqlite3_bind_parameter_count(m_statement)));
        return;
    }
    m_query.setForwardOnly(true);
    // Numbers are fetched as text, so decimals aren't rounded through a double. The policy is set
    // before the query runs.
    m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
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

// SQLite takes new values only once the statement is back at its start.
void BulkStatement::resetIfStepped()
{
    // A reset keeps the values already bound. The flag limits it to the first bind after a run
    // that left rows open.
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
    // SQLITE_STATIC makes no copy: the caller's bytes must stay unchanged until the statement has
    // run. SQLite counts parameters from 1, so position 0 is its parameter 1.
    sqlite3_bind_text(m_statement, position + 1, text.constData(), int(text.size()), SQLITE_STATIC);
}

void BulkStatement::bind(int position, DataViewColumn::Type type, const CellValue &value)
{
    if (!m_prepared)
        return;
    if (!m_statement) {
        QVariant bound;
        switch (type) {
        case DataViewColumn::Type::Decimal:
            bound = SqlValue::fromDecimal(value.toDecimal());
            break;
        case DataViewColumn::Type::Year:
            // A missing value is bound as a null that still carries the column's type.
            bound = value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(*value.toInteger());
            break;
        case DataViewColumn::Type::Text:
            bound = value.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value.toText());
            break;
        }
        m_query.bindValue(position, bound);
        return;
    }
    resetIfStepped();
    const int index = position + 1;
    if (value.isNull()) {
        sqlite3_bind_null(m_statement, index);
        return;
    }
    if (type == DataViewColumn::Type::Year) {
        sqlite3_bind_int64(m_statement, index, *value.toInteger());
        return;
    }
    const QString text = type == DataViewColumn::Type::Decimal ? value.toDecimal().toString() : value.toText();
    // SQLite reads the bytes only when the statement runs, so the same bytes
    // take each row's text in turn.
    QByteArray &bytes = m_boundTexts.at(size_t(position));
    setUtf8(bytes, text);
    // The pointer is taken after the text is set, since a longer text can move the bytes.
    sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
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
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        // The first step has already fetched a row, so it is held back for the first next() to
        // hand out.
        m_rowWaiting = true;
        m_stepped = true;
        return true;
    }
    // Reset at once, so that no statement holds the database between rows.
    sqlite3_reset(m_statement);
    m_stepped = false;
    // Stepping a reset statement would run it from the start, an insert a second time; this flag
    // makes next() return false instead.
    m_done = true;
    if (result == SQLITE_DONE)
        return true;
    // The reset reports the failed step's error again, so the code and message read here are still
    // that step's.
    recordSqliteError();
    return false;
}

bool BulkStatement::next()
{
    if (!m_statement) {
        if (m_query.next())
            return true;
        // QSqlQuery returns false both after the last row and on an error; only lastError() tells
        // them apart.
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
        // The text is fetched before its length, because the fetch may convert the value and the
        // byte count must be that of the result.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    }
}

int BulkStatement::changedRows() const
{
    // SQLite's count is that of the connection's latest insert, update or delete, so read it
    // before another statement writes.
    return m_statement ? sqlite3_changes(m_sqlite) : m_query.numRowsAffected();
}
