#pragma once

#include "data/CellValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

// Writes records as CsvReader reads them and spreadsheet programs open them:
// UTF-8 after a byte-order mark, comma-separated, CRLF at the end of each
// record. A field is quoted, its quotes doubled, when it holds a comma, a
// quote or a line break, or begins or ends with a space.
class CsvWriter
{
public:
    explicit CsvWriter(QIODevice &device);

    void writeByteOrderMark();
    void writeRecord(const QStringList &fields);
    // One row of cells: text as above, numbers in their plain text written
    // straight into the record (they never need quotes), null as empty.
    void writeCells(const std::vector<CellValue> &values);
    // The same record built cell by cell: beginRecord(), a call per field in
    // order, endRecord().
    void beginRecord();
    void appendCell(const CellValue &value);
    // A text field given as ASCII bytes, written as the same text as a cell would be.
    void appendAsciiField(const char *text, qsizetype size);
    void endRecord();
    // False once a write failed.
    bool ok() const { return m_ok; }
    // Why the write failed, in the system's words ("No space left on device").
    QString failure() const { return m_failure; }

private:
    void appendField(const QString &field);
    void write(QByteArrayView bytes);
    void startField();

    QIODevice &m_device;
    QByteArray m_line;
    QByteArray m_quoted;
    bool m_recordHasField = false;
    bool m_ok = true;
    QString m_failure;
};
