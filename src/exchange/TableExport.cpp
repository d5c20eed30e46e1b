#include "exchange/TableExport.h"

#include "data/BulkStatement.h"
#include "data/Connection.h"
#include "exchange/CsvWriter.h"
#include "data/SqlValue.h"
#include "exchange/XlsxSheet.h"

#include <QSaveFile>

#include <functional>
#include <vector>

namespace {

// One row's values as the file holds them.
using RowHandler = std::function<bool(const std::vector<CellValue> &values)>;

} // namespace

TableExport::TableExport(Connection &connection, const ExchangeTable &table) : m_connection(connection), m_table(table)
{
}

long TableExport::write(const QString &path, Format format)
{
    m_error.clear();
    m_databaseFailed = false;
    m_unreadable.clear();
    const DataViewDefinition &definition = m_table.definition();
    const QStringList columns = m_table.columnNames();

    // Byte order on both engines, so the same rows give the same file.
    QStringList order;
    const bool postgres = m_connection.engine() == Connection::Engine::PostgreSQL;
    for (const QString &column : m_table.orderColumns()) {
        const bool text = definition.column(column)->type == DataViewColumn::Type::Text;
        order << (postgres && text ? column + QStringLiteral(" COLLATE \"C\"") : column);
    }
    BulkStatement select(m_connection, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                           .arg(columns.join(QStringLiteral(", ")), m_table.table(),
                                                order.join(QStringLiteral(", "))));
    const auto failed = [&](const QString &what) {
        m_databaseFailed = true;
        m_error = QStringLiteral("cannot read %1: database error %2: %3")
                      .arg(what, m_connection.dbErrorCode(), m_connection.dbErrorText());
        return -1L;
    };
    if (!select.exec())
        return failed(m_table.table());

    long rows = 0;
    std::vector<CellValue> values(size_t(columns.size()));
    const auto eachRow = [&](const RowHandler &handle) {
        while (select.next()) {
            for (int i = 0; i < columns.size(); ++i) {
                const DataViewColumn &column = definition.columns.at(i);
                const QVariant stored = select.value(i);
                CellValue &value = values[size_t(i)];
                switch (column.type) {
                case DataViewColumn::Type::Text:
                    value = stored.isNull() ? CellValue() : CellValue(stored.toString());
                    break;
                case DataViewColumn::Type::Decimal:
                case DataViewColumn::Type::Year: {
                    const Decimal number = SqlValue::toDecimal(stored, column.places);
                    if (column.type == DataViewColumn::Type::Year)
                        value = number.isNull() ? CellValue() : CellValue(number.toInt32());
                    else
                        value = number;
                    if (!stored.isNull() && value.isNull())
                        m_unreadable << QStringLiteral("%1 of row %2").arg(column.name).arg(rows + 1);
                    break;
                }
                }
            }
            ++rows;
            if (!handle(values))
                return false;
        }
        return !select.failed();
    };

    if (format == Format::Csv) {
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
            if (definition.columns.at(i).type == DataViewColumn::Type::Text)
                sheet.writeText(int(rows), i, value.toText());
            else
                sheet.writeNumber(int(rows), i, value.toDecimal());
        }
        return sheet.error().isEmpty();
    });
    if (!read && select.failed())
        return failed(m_table.table());
    if (!sheet.finish()) {
        m_error = sheet.error();
        return -1;
    }
    return rows;
}
