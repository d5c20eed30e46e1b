#pragma once

#include "reference/DbfReader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A new dBase III table written over shapelib, one record at a time, so a
// table of any size never sits in memory. Values are given as the fields
// hold them: text, or the digits of a number (never a binary double), a date
// as yyyy-mm-dd, a logical as T or F; an empty text leaves the field blank.
class DbfWriter
{
public:
    DbfWriter() = default;
    ~DbfWriter();
    DbfWriter(const DbfWriter &) = delete;
    DbfWriter &operator=(const DbfWriter &) = delete;

    // Creates the table at `path` (its name ends in .dbf), replacing any
    // file there. False, with error() saying why, when it cannot.
    bool create(const QString &path, const QList<DbfReader::Field> &fields);
    // Appends one record, a value a field. False when a value does not fit
    // its field or the file cannot be written.
    bool append(const QStringList &values);
    // Writes the header's record count and closes the file.
    bool close();

    QString error() const { return m_error; }

private:
    bool fail(const QString &message);

    QString m_path;
    void *m_handle = nullptr;
    QList<DbfReader::Field> m_fields;
    QByteArray m_record;
    int m_records = 0;
    QString m_error;
};
