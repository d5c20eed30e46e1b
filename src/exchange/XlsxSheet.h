#pragma once

#include "core/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;
class XlsxSheetWriter;

// A workbook of one sheet, written row by row. It is built in a temporary
// file beside its place and takes that place only when complete, so a
// failure never leaves half a file. Numbers are spreadsheet numbers (the
// nearest double: where a figure has more than the 15 significant digits a
// double keeps, its exact digits stay in the CSV and JSON outputs), shown
// with the places they carry as far as those digits go. Each column is as
// wide as its widest value.
class XlsxSheet
{
public:
    XlsxSheet(const QString &path, const QString &sheetName);
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet &) = delete;
    XlsxSheet &operator=(const XlsxSheet &) = delete;

    // False (see error()) when the workbook could not be begun.
    bool isOpen() const { return m_writer != nullptr; }

    // Rows and columns count from 0, rows in ascending order; a null value
    // leaves the cell empty. The library takes the cells on a thread of its
    // own: a cell it refuses shows in error() some rows later, and in
    // finish() at the latest.
    void writeText(int row, int column, const QString &text);
    void writeNumber(int row, int column, const Decimal &value);
    void writeDate(int row, int column, const QDate &date);
    // Keeps the first rows and columns in sight while the rest scrolls.
    void freeze(int rows, int columns);

    // Closes the workbook and moves it to its place; false (see error()) on failure.
    bool finish();
    QString error() const { return m_error; }

private:
    void countRow(int row);
    void widen(int column, int characters);
    void note(int status);

    QString m_path;
    QString m_temporaryPath;
    // Where the library keeps its working files until the workbook closes.
    QByteArray m_workingFolder;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::unique_ptr<XlsxSheetWriter> m_writer;
    // The first rows and columns kept in sight, set when the sheet is finished.
    int m_frozenRows = 0;
    int m_frozenColumns = 0;
    // The plain text of the number being written, kept for its capacity.
    QByteArray m_digits;
    // The characters of each column's widest value.
    std::vector<int> m_widths;
    QString m_error;
    // The rows that hold a cell, for the check of the finished file.
    int m_lastRow = -1;
    long m_rowsWritten = 0;
};
