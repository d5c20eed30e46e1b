#pragma once

#include "exchange/TextEncoding.h"

#include <QString>
#include <QStringList>

#include <functional>

// Reads a comma-separated file as spreadsheet programs write it (RFC 4180):
// UTF-8 with an optional byte-order mark (or a single-byte encoding when
// told), records ending in CRLF or LF, quoted fields that may hold
// separators, quotes and line breaks, and a comma or a semicolon as the
// separator, whichever the first line uses. Spaces belong to their field.
// Blank lines are skipped. The file is read a block at a time, so a file of
// any size takes the memory of a block and its longest record.
class CsvReader
{
public:
    // The bytes read at a time.
    static constexpr qsizetype blockSize = 1 << 20;

    struct Record
    {
        long line = 0; // the line of the file the record starts on, from 1
        QStringList fields;
        // The fields that are no text in the file's encoding, by position
        // from 0; they hold their escaped form (see FieldDecoder).
        QList<int> undecodable;
    };

    // Gives every record, the header line too, to `take`, which returns false
    // to stop. False when the file cannot be read or is no valid CSV (see
    // error(), which names the file and the line).
    bool read(const QString &path, const std::function<bool(const Record &)> &take);
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }
    TextEncoding encoding() const { return m_encoding; }
    QString error() const { return m_error; }
    char separator() const { return m_separator; }

private:
    QString m_error;
    char m_separator = ',';
    TextEncoding m_encoding = TextEncoding::Utf8;
};
