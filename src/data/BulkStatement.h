#pragma once

#include "data/CellValue.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

class Connection;
struct sqlite3;
struct sqlite3_stmt;

// One statement prepared once and run for many rows. On SQLite it runs on the
// driver's own handle, since per-row QSqlQuery runs measured far slower than
// SQLite's C interface; on PostgreSQL it is a prepared QSqlQuery. Every value
// is bound as its kind: text, a whole number, a decimal as its exact text, or
// null. A failure is recorded on the connection with the database's code and
// text.
class BulkStatement
{
public:
    BulkStatement(Connection &connection, const QString &sql);
    ~BulkStatement();
    BulkStatement(const BulkStatement &) = delete;
    BulkStatement &operator=(const BulkStatement &) = delete;

    bool isPrepared() const { return m_prepared; }
    // Binds the value at a position from 0.
    void bind(int position, const CellValue &value);
    // Binds the values at the positions from 0 on.
    void bindRow(const std::vector<CellValue> &row);
    // Binds a decimal given as its plain text, exactly as Decimal::toString()
    // writes it; the text must stay as it is until exec().
    void bindDecimalText(int position, const QByteArray &text);
    bool exec();
    // The next row of what exec() selected; false at the end or on an error
    // (see failed()).
    bool next();
    bool failed() const { return m_failed; }
    // A value of the current row: text, a whole number, a double (SQLite's
    // numbers) or exact text (PostgreSQL's NUMERIC); null as a null QVariant.
    QVariant value(int column) const;
    // Rows the last write changed.
    int changedRows() const;

private:
    void recordSqliteError();
    void bindFailed();
    void bindNative(size_t position, const CellValue &value);
    void resetIfStepped();

    Connection &m_connection;
    sqlite3 *m_sqlite = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QSqlQuery m_query;
    bool m_prepared = false;
    bool m_failed = false;
    // SQLite: a value could not be bound since the last exec().
    bool m_bindFailed = false;
    // SQLite: exec() already stepped onto the first row.
    bool m_rowWaiting = false;
    bool m_done = false;
    // SQLite: the statement has stepped onto a row and not been reset since.
    bool m_stepped = false;
    // SQLite: the bytes of the text bound at each position, kept here so that
    // SQLite need not copy them.
    std::vector<QByteArray> m_boundTexts;
    // SQLite: what each position holds now, which a binding keeps from row to
    // row; text is the bytes above. Nothing after a decimal or a failed bind.
    struct Binding
    {
        enum class Held { Nothing, Null, Integer, Text };
        Held held = Held::Nothing;
        std::int64_t integer = 0;
    };
    std::vector<Binding> m_bound;
};
