#include "exchange/CsvReader.h"

#include "exchange/FieldDecoder.h"

#include <QFile>
#include <QFileInfo>

#include <csv.h>

#include <algorithm>
#include <cstring>

namespace {

const char byteOrderMark[] = "\xEF\xBB\xBF";

// Counts the separators of the header line outside quotes, block by block,
// up to its first line break.
struct SeparatorCount
{
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    bool lineEnded = false;

    void feed(const char *data, qsizetype size)
    {
        for (qsizetype at = 0; at < size && !lineEnded; ++at) {
            const char c = data[at];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == '\n' || c == '\r'))
                lineEnded = true;
            else if (!quoted && c == ',')
                ++commas;
            else if (!quoted && c == ';')
                ++semicolons;
        }
    }

    // The one of comma and semicolon that occurs more often; a comma when
    // neither does.
    char separator() const { return semicolons > commas ? ';' : ','; }
};

// Spaces are part of a field: nothing is trimmed.
int noSpace(unsigned char)
{
    return 0;
}

// What the parser's callbacks collect while one line is fed to it.
struct Collector
{
    explicit Collector(TextEncoding encoding) : decoder(encoding) {}

    const std::function<bool(const CsvReader::Record &)> *take = nullptr;
    FieldDecoder decoder;
    CsvReader::Record record;
    int fieldCount = 0;      // of the record being parsed; its fields reuse those of the record before
    long line = 0;           // the line being fed
    long breaksInRecord = 0; // line breaks inside the quoted fields of the record so far
    long lastRecordLine = 0; // the line the last complete record ended on
    bool stopped = false;

    void addField(const char *data, size_t size)
    {
        bool ascii = true;
        for (size_t at = 0; at < size; ++at) {
            const unsigned char c = static_cast<unsigned char>(data[at]);
            if (c >= 0x80)
                ascii = false;
            else if (c == '\n' || (c == '\r' && (at + 1 == size || data[at + 1] != '\n')))
                ++breaksInRecord;
        }
        const int position = fieldCount++;
        if (position == record.fields.size())
            record.fields.append(QString());
        QString &field = record.fields[position];
        if (ascii) {
            // Into the room of the field of the record before, where nobody
            // holds on to it: a million fields need no million allocations.
            field = QLatin1String(data, qsizetype(size));
            return;
        }
        if (!decoder.decode(data, size, &field))
            record.undecodable.append(position);
    }

    void endRecord()
    {
        record.fields.resize(fieldCount);
        fieldCount = 0;
        record.line = line - breaksInRecord;
        lastRecordLine = line;
        bool blank = true;
        for (const QString &field : std::as_const(record.fields))
            blank = blank && field.isEmpty();
        if ((!blank || !record.undecodable.isEmpty()) && !stopped && !(*take)(record))
            stopped = true;
        record.undecodable.clear();
        breaksInRecord = 0;
    }
};

void fieldDone(void *data, size_t size, void *collector)
{
    static_cast<Collector *>(collector)->addField(static_cast<const char *>(data), size);
}

void recordDone(int, void *collector)
{
    static_cast<Collector *>(collector)->endRecord();
}

} // namespace

bool CsvReader::read(const QString &path, const std::function<bool(const Record &)> &take)
{
    m_error.clear();
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    const auto readFailed = [&]() {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return readFailed();
    QByteArray bytes(blockSize, Qt::Uninitialized);
    qsizetype size = file.read(bytes.data(), blockSize);
    if (size < 0)
        return readFailed();
    const qsizetype start = QByteArrayView(bytes.constData(), size).startsWith(byteOrderMark) ? 3 : 0;
    if (start > 0 && m_encoding != TextEncoding::Utf8) {
        m_error = QStringLiteral("%1 begins with the byte-order mark of UTF-8: it is UTF-8 text, not %2")
                      .arg(name, textEncodingName(m_encoding));
        return false;
    }
    // A header line that goes on past the first block is counted to its end
    // in further blocks; the first block stays where it is.
    SeparatorCount count;
    count.feed(bytes.constData() + start, size - start);
    if (!count.lineEnded && size > 0) {
        QByteArray further(blockSize, Qt::Uninitialized);
        qsizetype got = 0;
        while (!count.lineEnded && (got = file.read(further.data(), blockSize)) > 0)
            count.feed(further.constData(), got);
        if (got < 0 || !file.seek(size))
            return readFailed();
    }
    m_separator = count.separator();

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        m_error = QStringLiteral("cannot read %1: out of memory").arg(path);
        return false;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(m_separator));
    csv_set_space_func(&parser, noSpace);
    Collector collector(m_encoding);
    if (!collector.decoder.isReady()) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, collector.decoder.error());
        csv_free(&parser);
        return false;
    }
    collector.take = &take;

    // Fed line by line, so that a record knows the line it ends on. A line
    // ends in LF, CRLF or (as older spreadsheets on the Mac save) CR alone.
    // The file is read a block at a time: the unfinished line at the end of
    // the bytes read moves to their front, and the next block follows it.
    qsizetype at = start;
    // Where the search for the line's end goes on after more was read.
    qsizetype searched = 0;
    bool atEnd = size == 0;
    bool ok = true;
    while (ok && !collector.stopped && !(atEnd && at == size)) {
        const char *data = bytes.constData();
        qsizetype end = std::max(at, searched);
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        // A CR last in the bytes read may be the first half of a CRLF.
        const bool unfinished = end == size || (data[end] == '\r' && end + 1 == size);
        if (unfinished && !atEnd) {
            const qsizetype kept = size - at;
            std::memmove(bytes.data(), data + at, size_t(kept));
            if (bytes.size() < kept + blockSize)
                bytes.resize(kept + blockSize);
            const qsizetype got = file.read(bytes.data() + kept, blockSize);
            if (got < 0) {
                csv_free(&parser);
                return readFailed();
            }
            atEnd = got == 0;
            size = kept + got;
            searched = end - at;
            at = 0;
            continue;
        }
        if (end < size)
            end += data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? 2 : 1;
        ++collector.line;
        const size_t length = size_t(end - at);
        ok = csv_parse(&parser, data + at, length, fieldDone, recordDone, &collector) == length;
        at = end;
    }
    bool unclosed = false;
    if (ok && !collector.stopped) {
        ok = csv_fini(&parser, fieldDone, recordDone, &collector) == 0;
        unclosed = !ok;
    }
    if (!ok) {
        m_error = unclosed ? QStringLiteral("%1: the quoted field of the record from line %2 on is never closed")
                                 .arg(name)
                                 .arg(collector.lastRecordLine + 1)
                           : QStringLiteral("%1 line %2: this is no valid CSV (%3); a field that holds a quote must "
                                            "be quoted, its quotes doubled")
                                 .arg(name)
                                 .arg(collector.line)
                                 .arg(QString::fromLatin1(csv_strerror(csv_error(&parser))));
    }
    csv_free(&parser);
    return ok;
}
