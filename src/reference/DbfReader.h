#pragma once

#include "data/CellValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;
struct DbfTable;

// A dBase III or IV table (.dbf, with or without a memo file beside it), read
// one record at a time over shapelib. The header is checked against the file
// before shapelib sees it, and every read shapelib makes goes through a
// source that knows where the file ends, so a lying header is refused with a
// message instead of being read past.
//
// Values come as the file holds them, as text: character fields without
// their trailing blanks, numbers as their digits (checked, never through
// binary floating point), dates as yyyy-mm-dd, logicals as T or F. A blank
// field is null. Deleted records are skipped.
class DbfReader
{
public:
    struct Field
    {
        QString name;
        char type = 'C'; // C, N, F, D or L
        int width = 0;
        int decimals = 0;
    };

    enum class Next { Record, End, Failed };

    DbfReader();
    ~DbfReader();
    DbfReader(const DbfReader &) = delete;
    DbfReader &operator=(const DbfReader &) = delete;

    // Opens the table at `path`, or one held by `device` (already open for
    // reading, kept by the caller) and called `name` in messages. False, with
    // error() saying what is wrong, when it is no table this reader can read.
    bool open(const QString &path);
    bool open(QIODevice *device, const QString &name);

    const QList<Field> &fields() const { return m_fields; }
    // Records the header announces, deleted ones included.
    qint64 recordCount() const { return m_recordCount; }
    // Records passed so far, deleted ones included: also the number in the
    // file (from 1) of the record last given.
    qint64 recordsRead() const { return m_nextRecord; }

    // The next record that is not deleted, one value a field in file order.
    Next next(QList<CellValue> *values);

    // What is wrong with the file, naming it and, for a value, the record and
    // the field.
    QString error() const { return m_error; }
    // Whether shapelib ever asked for bytes beyond the end of the file.
    bool readPastEnd() const;

private:
    bool checkHeader(QIODevice *device);
    bool fail(const QString &message);
    bool fieldValue(qsizetype index, const char *bytes, CellValue *value);

    QString m_name;
    std::unique_ptr<QIODevice> m_ownedDevice;
    std::unique_ptr<DbfTable> m_table;
    QList<Field> m_fields;
    QList<int> m_offsets;
    qint64 m_recordCount = 0;
    qsizetype m_recordLength = 0;
    qint64 m_nextRecord = 0;
    // The last record given, as its bytes and its values.
    QByteArray m_previousRecord;
    QList<CellValue> m_previousValues;
    bool m_utf8 = false;
    QString m_error;
};
