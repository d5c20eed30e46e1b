#pragma once

#include "exchange/TextEncoding.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

// Turns the bytes of a field into text, in the file's encoding. A byte that
// is no text in it (a Latin-1 "é" in a UTF-8 file, an unfinished sequence at
// the field's end, a byte Windows-1252 leaves undefined) is never dropped: the
// field is then flagged, and its text shows each such byte as \xNN (and a
// backslash as \\), so a report can show the value as it stands in the file.
// The single-byte encodings go through the C library's iconv.
class FieldDecoder
{
public:
    explicit FieldDecoder(TextEncoding encoding);
    ~FieldDecoder();
    FieldDecoder(const FieldDecoder &) = delete;
    FieldDecoder &operator=(const FieldDecoder &) = delete;

    // False when the C library lacks the encoding (see error()).
    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The field's text; false when some of its bytes are no text (`text` then
    // holds the escaped form).
    bool decode(const char *data, std::size_t size, QString *text);

private:
    bool decodeUtf8(const char *data, std::size_t size, QString *text) const;
    bool decodeSingleByte(const char *data, std::size_t size, QString *text);

    TextEncoding m_encoding;
    void *m_converter = nullptr; // iconv_t
    QByteArray m_converted;
    QString m_error;
};
