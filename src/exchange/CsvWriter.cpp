/*
 * Builds each CSV record in m_line and hands it to the device in one write when the record ends. A
 * record comes either from writeRecord, which places its own commas, or from beginRecord, one
 * append call per field and endRecord, where startField places them. Text that needs quotes passes
 * through the scratch buffer m_quoted. After a failed write the later ones do nothing, so a caller
 * may check ok() once at the end.
 */
#include "exchange/CsvWriter.h"

#include <QIODevice>

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <charconv>

CsvWriter::CsvWriter(QIODevice &device) : m_device(device)
{
}

// Goes straight to the device, past m_line, so it has to be called before the first record.
void CsvWriter::writeByteOrderMark()
{
    write(QByteArrayView("\xEF\xBB\xBF", 3));
}

void CsvWriter::appendField(const QString &field)
{
    // Most fields are plain ASCII that needs no quotes: copied as they are.
    const qsizetype size = field.size();
    const QChar *characters = field.constData();
    bool plain = size == 0 || (characters[0] != QLatin1Char(' ') && characters[size - 1] != QLatin1Char(' '));
    for (qsizetype i = 0; plain && i < size; ++i) {
        const char16_t c = characters[i].unicode();
        // A character from 0x80 on leaves this path, because the copy below turns each character
        // into exactly one byte.
        plain = c < 0x80 && c != ',' && c != '"' && c != '\n' && c != '\r';
    }
    if (plain) {
        const qsizetype start = m_line.size();
        m_line.resize(start + size);
        char *to = m_line.data() + start;
        for (qsizetype i = 0; i < size; ++i)
            to[i] = char(characters[i].unicode());
        return;
    }
    // A name such as "Peña" gets here only for its ñ and still goes out unquoted. Searching the
    // bytes is sound, since no byte of a multi-byte UTF-8 sequence is below 0x80.
    const QByteArray bytes = field.toUtf8();
    const bool needsQuotes = bytes.contains(',') || bytes.contains('"') || bytes.contains('\n')
                             || bytes.contains('\r') || bytes.startsWith(' ') || bytes.endsWith(' ');
    if (!needsQuotes) {
        m_line += bytes;
        return;
    }
    // Two quotes around, each quote doubled: at most twice the size plus two.
    m_quoted.resize(bytes.size() * 2 + 2);
    // For a"b the buffer has 3 * 2 + 2 = 8 bytes and "a""b" fills 6 of them; only those are
    // appended.
    const size_t written = csv_write(m_quoted.data(), size_t(m_quoted.size()), bytes.constData(), size_t(bytes.size()));
    m_line.append(m_quoted.constData(), qsizetype(written));
}

void CsvWriter::writeRecord(const QStringList &fields)
{
    m_line.truncate(0);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            m_line += ',';
        appendField(fields.at(i));
    }
    endRecord();
}

void CsvWriter::writeCells(const std::vector<CellValue> &values)
{
    beginRecord();
    for (const CellValue &value : values)
        appendCell(value);
    endRecord();
}

void CsvWriter::beginRecord()
{
    m_line.truncate(0);
    m_recordHasField = false;
}

void CsvWriter::startField()
{
    // A flag decides, not an empty m_line: a null first cell adds nothing, yet null followed by 5
    // must give ",5".
    if (m_recordHasField)
        m_line += ',';
    m_recordHasField = true;
}

void CsvWriter::appendCell(const CellValue &value)
{
    startField();
    switch (value.kind()) {
    case CellValue::Kind::Null:
        break;
    case CellValue::Kind::Text:
        appendField(value.toText());
        break;
    case CellValue::Kind::Decimal:
        value.toDecimal().appendTo(m_line);
        break;
    case CellValue::Kind::Integer: {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, *value.toInteger()).ptr;
        m_line.append(digits, end - digits);
        break;
    }
    }
}

// The bytes must be ASCII already; they are neither checked nor converted.
void CsvWriter::appendAsciiField(const char *text, qsizetype size)
{
    startField();
    // The rules of appendField, on bytes that are their own characters.
    bool plain = size == 0 || (text[0] != ' ' && text[size - 1] != ' ');
    for (qsizetype i = 0; plain && i < size; ++i)
        plain = text[i] != ',' && text[i] != '"' && text[i] != '\n' && text[i] != '\r';
    if (plain) {
        m_line.append(text, size);
        return;
    }
    m_quoted.resize(size * 2 + 2);
    const size_t written = csv_write(m_quoted.data(), size_t(m_quoted.size()), text, size_t(size));
    m_line.append(m_quoted.constData(), qsizetype(written));
}

void CsvWriter::endRecord()
{
    m_line += "\r\n";
    write(m_line);
}

void CsvWriter::write(QByteArrayView bytes)
{
    if (!m_ok)
        return;
    // Cleared first, so that an error left by an earlier call is not reported as the reason; when
    // the write sets none, the device's own text is used.
    errno = 0;
    m_ok = m_device.write(bytes.data(), bytes.size()) == bytes.size();
    if (!m_ok)
        m_failure = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : m_device.errorString();
}
