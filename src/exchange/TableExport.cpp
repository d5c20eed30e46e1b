/*
 * Selects the table's rows in key order and writes them as CSV or XLSX, counting them as it goes.
 * write() builds the query and picks the path: CSV from a native SQLite connection goes to
 * writeSqliteCsv(), the rest through a BulkStatement and a row handler for the format. Both paths
 * convert through cellOf(), so that a value looks the same from either. The target is replaced
 * only at the last step, the commit or finish(), after reading and writing have succeeded.
 */
#include "exchange/TableExport.h"

#include "data/SqliteColumn.h"
#include "data/BulkStatement.h"
#include "data/Connection.h"
#include "exchange/CsvWriter.h"
#include "data/SqlValue.h"
#include "exchange/XlsxSheet.h"

#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One row's values as the file holds them.
using RowHandler = std::function<bool(const std::vector<CellValue> &values)>;

// A stored value as the file holds it; `unreadable` tells a stored value
// that is no number of a number column.
CellValue cellOf(const DataViewColumn &column, const QVariant &stored, bool *unreadable)
{
    *unreadable = false;
    switch (column.type) {
    case DataViewColumn::Type::Text:
        return stored.isNull() ? CellValue() : CellValue(stored.toString());
    case DataViewColumn::Type::Decimal:
    case DataViewColumn::Type::Year: {
        // A number comes back null both for a stored null and for a value that cannot be
        // converted. Only the second is flagged, by comparing with what was stored.
        const Decimal number = SqlValue::toDecimal(stored, column.places);
        const CellValue value = column.type == DataViewColumn::Type::Decimal ? CellValue(number)
                                : number.isNull()                            ? CellValue()
                                                                             : CellValue(number.toInt32());
        *unreadable = !stored.isNull() && value.isNull();
        return value;
    }
    }
    return {};
}

bool isAscii(const char *text, int size)
{
    // Bytes below 0x80 are the same characters in UTF-8, so such text can be copied without
    // decoding.
    return std::all_of(text, text + size, [](char c) { return (c & 0x80) == 0; });
}

} // namespace

// The connection is kept by reference and must outlive this object; the table description is
// copied.
TableExport::TableExport(Connection &connection, const ExchangeTable &table) : m_connection(connection), m_table(table)
{
}

long TableExport::write(const QString &path, Format format)
{
    // Clears what an earlier call left, so that one object can write several files.
    m_error.clear();
    m_databaseFailed = false;
    m_unreadable.clear();
    const DataViewDefinition &definition = m_table.definition();
    const QStringList columns = m_table.columnNames();

    // Byte order on both engines, so the same rows give the same file.
    QStringList order;
    const bool postgres = m_connection.engine() == Connection::Engine::PostgreSQL;
    for (const QString &column : m_table.orderColumns()) {
        // The column is dereferenced unchecked: each order column must be in the definition.
        const bool text = definition.column(column)->type == DataViewColumn::Type::Text;
        // SQLite compares text by bytes by default, while PostgreSQL follows the database's
        // collation unless told otherwise.
        order << (postgres && text ? column + QStringLiteral(" COLLATE \"C\"") : column);
    }
    // Values are later matched to the definition's columns by position, so the names must come in
    // the definition's order.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                            .arg(columns.join(QStringLiteral(", ")), m_table.table(), order.join(QStringLiteral(", ")));
    const auto failed = [&](const QString &what) {
        m_databaseFailed = true;
        m_error = QStringLiteral("cannot read %1: database error %2: %3")
                      .arg(what, m_connection.dbErrorCode(), m_connection.dbErrorText());
        return -1L;
    };
    if (format == Format::Csv && m_connection.nativeSqlite())
        return writeSqliteCsv(path, sql);
    BulkStatement select(m_connection, sql);
    if (!select.exec())
        return failed(m_table.table());

    long rows = 0;
    std::vector<CellValue> values(size_t(columns.size()));
    // Feeds each row to the handler, reusing one vector. It returns false both when the handler
    // stops and when reading fails; the callers ask select.failed() to tell which.
    const auto eachRow = [&](const RowHandler &handle) {
        while (select.next()) {
            for (int i = 0; i < columns.size(); ++i) {
                const DataViewColumn &column = definition.columns.at(i);
                bool unreadable = false;
                values[size_t(i)] = cellOf(column, select.value(i), &unreadable);
                if (unreadable)
                    m_unreadable << QStringLiteral("%1 of row %2").arg(column.name).arg(rows + 1);
            }
            // Counted before the handler runs, so the first row is 1 there. The XLSX handler uses
            // this as its sheet row, below the header in row 0.
            ++rows;
            if (!handle(values))
                return false;
        }
        return !select.failed();
    };

    if (format == Format::Csv) {
        // QSaveFile writes to a temporary file and discards it unless commit() is reached, so each
        // early return leaves the old file in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return -1;
        }
        CsvWriter writer(file);
        writer.writeByteOrderMark();
        writer.writeRecord(columns);
        const bool read = eachRow([&](const std::vector<CellValue> &row) {
            writer.writeCells(row);
            return writer.ok();
        });
        if (!read && select.failed())
            return failed(m_table.table());
        if (!writer.ok()) {
            m_error = QStringLiteral("cannot write %1: %2").arg(path, writer.failure());
            return -1;
        }
        if (!file.commit()) {
            m_error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return -1;
        }
        return rows;
    }

    XlsxSheet sheet(path, m_table.table());
    // Tells before any row is read whether the workbook could be begun.
    if (!sheet.isOpen()) {
        m_error = sheet.error();
        return -1;
    }
    for (int i = 0; i < columns.size(); ++i)
        sheet.writeText(0, i, columns.at(i));
    sheet.freeze(1, 0);
    const bool read = eachRow([&](const std::vector<CellValue> &row) {
        for (int i = 0; i < columns.size(); ++i) {
            const CellValue &value = row[size_t(i)];
            // A null value leaves its cell empty, as the sheet's write methods skip it.
            if (definition.columns.at(i).type == DataViewColumn::Type::Text)
                sheet.writeText(int(rows), i, value.toText());
            else
                sheet.writeNumber(int(rows), i, value.toDecimal());
        }
        return sheet.error().isEmpty();
    });
    // Returning before finish() lets the sheet's destructor remove the temporary workbook.
    if (!read && select.failed())
        return failed(m_table.table());
    if (!sheet.finish()) {
        m_error = sheet.error();
        return -1;
    }
    return rows;
}

// Needs a connection with a native SQLite handle; write() checks this before calling.
long TableExport::writeSqliteCsv(const QString &path, const QString &sql)
{
    sqlite3 *db = m_connection.nativeSqlite();
    const auto failed = [&](int code) {
        // The statement bypasses the connection, so the error is recorded there for callers who
        // ask the connection for it.
        m_connection.recordError(QString::number(code), QString::fromUtf8(sqlite3_errmsg(db)));
        m_databaseFailed = true;
        m_error = QStringLiteral("cannot read %1: database error %2: %3")
                      .arg(m_table.table(), m_connection.dbErrorCode(), m_connection.dbErrorText());
        return -1L;
    };
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const int prepared = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
    // Frees the statement on each return below, including the failed ones.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalizer(statement, sqlite3_finalize);
    if (prepared != SQLITE_OK)
        return failed(prepared);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return -1;
    }
    const QList<DataViewColumn> &columns = m_table.definition().columns;
    CsvWriter writer(file);
    writer.writeByteOrderMark();
    writer.writeRecord(m_table.columnNames());
    long rows = 0;
    // Gets a value only when a step runs. If the writer fails first it is unset or stale, so
    // writer.ok() is checked before it after the loop.
    int code;
    // Text as stored goes straight into the record; numbers through the same
    // conversion as on every engine.
    while (writer.ok() && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        writer.beginRecord();
        for (int i = 0; i < int(columns.size()); ++i) {
            const DataViewColumn &column = columns.at(i);
            // SQLite types each value, not the column: a number or null stored in a text column
            // takes the general conversion below.
            if (column.type == DataViewColumn::Type::Text && sqlite3_column_type(statement, i) == SQLITE_TEXT) {
                const auto *characters = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                // The size is asked after the text, as SQLite advises, and the pointer holds only
                // until the next step.
                const int size = sqlite3_column_bytes(statement, i);
                if (isAscii(characters, size)) {
                    writer.appendAsciiField(characters, size);
                    continue;
                }
            }
            bool unreadable = false;
            writer.appendCell(cellOf(column, sqliteColumnValue(statement, i), &unreadable));
            if (unreadable)
                m_unreadable << QStringLiteral("%1 of row %2").arg(column.name).arg(rows + 1);
        }
        writer.endRecord();
        ++rows;
    }
    if (!writer.ok()) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, writer.failure());
        return -1;
    }
    // The loop also ends on an error; only SQLITE_DONE means that all rows were read.
    if (code != SQLITE_DONE)
        return failed(code);
    if (!file.commit()) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return -1;
    }
    return rows;
}
