#pragma once

#include "exchange/ExchangeTable.h"

#include <QString>

class Connection;

// Hands the rows of the producers or the crop histories out as a file that
// CsvImport takes back: a header line of the column names, then one line per
// row in key order, each value as stored (decimals with their column's
// places, an empty field for null). As CSV, or as an XLSX sheet with numbers
// as spreadsheet numbers. The file is written beside its place and renamed,
// so a failure leaves whatever was there before.
class TableExport
{
public:
    enum class Format { Csv, Xlsx };

    TableExport(Connection &connection, const ExchangeTable &table);

    // The number of rows written, or -1 (see error() and databaseFailed()).
    long write(const QString &path, Format format);
    QString error() const { return m_error; }
    bool databaseFailed() const { return m_databaseFailed; }
    // Stored values that are no numbers, written empty, as "column of row KEY".
    const QStringList &unreadableValues() const { return m_unreadable; }

private:
    // The CSV file of a SQLite table, read through SQLite's own statement.
    long writeSqliteCsv(const QString &path, const QString &sql);

    Connection &m_connection;
    ExchangeTable m_table;
    QString m_error;
    bool m_databaseFailed = false;
    QStringList m_unreadable;
};
