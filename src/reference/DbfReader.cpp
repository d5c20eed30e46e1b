/*
 * Turns a dBase table into lists of text values, one record at a time. open() first runs
 * checkHeader(), which parses the header itself and fills m_fields and m_offsets; only then does
 * shapelib get the bytes, and both readings must agree. next() fetches raw records by index,
 * passes over the deleted ones and has fieldValue() convert the fields that differ from the record
 * given before. Messages about the file are kept in m_error through fail(). next() needs an open()
 * that succeeded and otherwise returns Failed.
 */
#include "reference/DbfReader.h"

#include "reference/DbfSource.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>

namespace {

const int fileHeaderBytes = 32;
const int fieldDescriptorBytes = 32;
const char fieldListEnd = 0x0D;
const char deletedMark = '*';

// The first byte of a dBase III or IV table, without and with a memo file.
bool isDbaseVersion(unsigned char version)
{
    return version == 0x03 || version == 0x83 || version == 0x8B;
}

// Multi-byte numbers in the header are stored low byte first: 0x41 0x01 is 0x0141, or 321.
unsigned readUint16(const unsigned char *bytes)
{
    return unsigned(bytes[0]) | unsigned(bytes[1]) << 8;
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
quint32 readUint32(const unsigned char *bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

bool isPadding(char c)
{
    return c == ' ' || c == '\0';
}

const int maxExponent = 6000;

// Plain decimal text: a sign, digits with at most one point, an exponent.
bool isNumberText(const char *text, int length)
{
    int at = 0;
    if (at < length && (text[at] == '+' || text[at] == '-'))
        ++at;
    // At least one digit must stand before the exponent, on either side of the point: "5.", ".5"
    // and "-12.5E3" pass, while "." and "+" are refused. A second point ends the loop and is then
    // refused as no exponent letter.
    bool digits = false;
    bool point = false;
    for (; at < length; ++at) {
        if (text[at] >= '0' && text[at] <= '9')
            digits = true;
        else if (text[at] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (at == length)
        return true;
    if (text[at] != 'e' && text[at] != 'E')
        return false;
    ++at;
    if (at < length && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (at == length)
        return false;
    // Far inside what a decimal can hold: no field is wide enough for more
    // digits than that would need.
    int exponent = 0;
    for (; at < length; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        // The limit is tested after each digit, so the largest value formed here is 6000 * 10 + 9
        // = 60009 and the int cannot overflow, however many digits follow.
        exponent = exponent * 10 + (text[at] - '0');
        if (exponent > maxExponent)
            return false;
    }
    return true;
}

} // namespace

// The open table: the bytes shapelib reads and its handle on them.
struct DbfTable
{
    explicit DbfTable(QIODevice *device) : source(device) {}
    // DBFClose calls back into `source` through the close hook. Closing in the destructor's body
    // keeps the source alive for that, since members are destroyed only after the body has run.
    ~DbfTable()
    {
        if (handle)
            DBFClose(handle);
    }

    DbfSource source;
    DBFHandle handle = nullptr;
};

DbfReader::DbfReader() = default;

DbfReader::~DbfReader() = default;

// Returns false so that a caller can record the message and leave in one statement.
bool DbfReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool DbfReader::open(const QString &path)
{
    m_name = path;
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("%1 does not exist.").arg(path));
    if (info.isDir())
        return fail(QStringLiteral("%1 is a folder, not a dBase table.").arg(path));
    auto file = std::make_unique<QFile>(path);
    // Unbuffered because DbfSource keeps a buffer of its own; a second one in QFile would only
    // copy the bytes twice.
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("%1 cannot be read: %2.").arg(path, file->errorString()));
    m_ownedDevice = std::move(file);
    if (!open(m_ownedDevice.get(), path))
        return false;
    return true;
}

bool DbfReader::open(QIODevice *device, const QString &name)
{
    m_name = name;
    m_fields.clear();
    m_offsets.clear();
    m_nextRecord = 0;
    // The remembered record must not outlive its table: a new table with the same record length
    // could otherwise take values from the old one.
    m_previousRecord.clear();
    m_previousValues.clear();
    m_error.clear();
    // The old table is dropped before the new header is checked, so after a refusal next() returns
    // Failed instead of going on with the old records.
    m_table.reset();
    if (!checkHeader(device))
        return false;

    m_table = std::make_unique<DbfTable>(device);
    // The code page file sits beside the table under the same base name.
    QString codePageBase;
    // Only a table opened by path has a known folder to look in; for a caller's device the base
    // name stays empty and no code page file is sought. completeBaseName() drops just the last
    // extension, so "a.b.dbf" looks for "a.b.cpg".
    if (device == m_ownedDevice.get()) {
        const QFileInfo info(name);
        codePageBase = info.path() + QLatin1Char('/') + info.completeBaseName();
    }
    QString libraryError;
    m_table->handle = DbfSource::openTable(&m_table->source, codePageBase, &libraryError);
    if (!m_table->handle)
        return fail(QStringLiteral("%1 cannot be read as a dBase table%2.")
                        .arg(name, libraryError.isEmpty() ? QString() : QStringLiteral(": ") + libraryError));
    // shapelib parses the header a second time. next() cuts shapelib's records at the offsets
    // found by checkHeader(), so a different field or record count would make those offsets
    // meaningless.
    if (DBFGetFieldCount(m_table->handle) != m_fields.size() || DBFGetRecordCount(m_table->handle) != m_recordCount)
        return fail(QStringLiteral("%1 cannot be read as a dBase table: its header is read in two ways.").arg(name));
    const char *codePage = DBFGetCodePage(m_table->handle);
    // Text is decoded as UTF-8 only when the table names that code page; any other name, or none,
    // means Latin-1.
    m_utf8 = codePage
             && (qstricmp(codePage, "UTF-8") == 0 || qstricmp(codePage, "UTF8") == 0);
    return true;
}

// The header must describe this file exactly before shapelib reads it:
// readers of the format have read past their buffers where the record length
// disagrees with the fields, and a record count larger than the file makes
// them read beyond its end.
bool DbfReader::checkHeader(QIODevice *device)
{
    const qint64 fileSize = device->size();
    if (fileSize < fileHeaderBytes)
        return fail(QStringLiteral("%1 is too short to be a dBase table (%2 bytes).").arg(m_name).arg(fileSize));
    if (!device->seek(0))
        return fail(QStringLiteral("%1 cannot be read: %2.").arg(m_name, device->errorString()));
    const QByteArray top = device->read(fileHeaderBytes);
    if (top.size() != fileHeaderBytes)
        return fail(QStringLiteral("%1 cannot be read: %2.").arg(m_name, device->errorString()));
    const auto *header = reinterpret_cast<const unsigned char *>(top.constData());
    if (!isDbaseVersion(header[0]))
        return fail(QStringLiteral("%1 is not a dBase III or IV table (its first byte is 0x%2).")
                        .arg(m_name)
                        .arg(header[0], 2, 16, QLatin1Char('0')));
    const quint32 records = readUint32(header + 4);
    const unsigned headerLength = readUint16(header + 8);
    const unsigned recordLength = readUint16(header + 10);
    // shapelib numbers records with an int, and next() casts its index to one, so a larger count
    // could not be addressed.
    if (records > quint32(std::numeric_limits<int>::max()))
        return fail(QStringLiteral("%1 has a damaged header: it announces %2 records.").arg(m_name).arg(records));
    // The smallest header is 32 bytes, one descriptor of 32 and the end mark: 65 bytes.
    if (headerLength < unsigned(fileHeaderBytes + fieldDescriptorBytes + 1) || headerLength > fileSize)
        return fail(QStringLiteral("%1 has a damaged header: its header length of %2 bytes does not fit a file "
                                   "of %3 bytes with at least one field.")
                        .arg(m_name)
                        .arg(headerLength)
                        .arg(fileSize));

    const QByteArray descriptors = device->read(headerLength - fileHeaderBytes);
    if (descriptors.size() != qsizetype(headerLength - fileHeaderBytes))
        return fail(QStringLiteral("%1 cannot be read: %2.").arg(m_name, device->errorString()));
    qsizetype at = 0;
    int offset = 1; // after the deletion mark
    while (at < descriptors.size() && descriptors.at(at) != fieldListEnd) {
        // A descriptor is read only if all its 32 bytes lie within the header, which keeps the
        // fixed positions used below inside the buffer.
        if (at + fieldDescriptorBytes > descriptors.size())
            return fail(QStringLiteral("%1 has a damaged header: its field list has no end mark.").arg(m_name));
        const auto *d = reinterpret_cast<const unsigned char *>(descriptors.constData() + at);
        Field field;
        const char *rawName = reinterpret_cast<const char *>(d);
        // The name has 11 bytes and ends at the first zero byte, if there is one; qstrnlen stops
        // at whichever comes first.
        field.name = QString::fromLatin1(rawName, qstrnlen(rawName, 11)).trimmed();
        field.type = char(d[11]);
        field.width = d[16];
        field.decimals = field.type == 'N' || field.type == 'F' ? d[17] : 0;
        const QString which = QStringLiteral("%1 field %2 (%3)")
                                  .arg(m_name)
                                  .arg(m_fields.size() + 1)
                                  .arg(field.name.isEmpty() ? QStringLiteral("without a name") : field.name);
        switch (field.type) {
        case 'C':
            if (field.width < 1)
                return fail(QStringLiteral("%1 has a width of 0.").arg(which));
            break;
        case 'N':
        case 'F':
            // The decimals are part of the width and need room for the point: width 5 with 2
            // decimals holds "12.34", while 5 with 5 is refused.
            if (field.width < 1 || field.width > 20 || (field.decimals > 0 && field.decimals >= field.width))
                return fail(QStringLiteral("%1 is a number %2 digits wide with %3 decimals, which no dBase table "
                                           "holds.")
                                .arg(which)
                                .arg(field.width)
                                .arg(field.decimals));
            break;
        case 'D':
            if (field.width != 8)
                return fail(QStringLiteral("%1 is a date %2 bytes wide instead of 8.").arg(which).arg(field.width));
            break;
        case 'L':
            if (field.width != 1)
                return fail(QStringLiteral("%1 is a logical %2 bytes wide instead of 1.").arg(which).arg(field.width));
            break;
        case 'M':
            return fail(QStringLiteral("%1 is a memo field; only character, number, float, date and logical "
                                       "fields can be read.")
                            .arg(which));
        default:
            return fail(QStringLiteral("%1 has the type '%2', which is none of C, N, F, D and L.")
                            .arg(which, QString::fromLatin1(&field.type, 1)));
        }
        m_offsets.append(offset);
        offset += field.width;
        m_fields.append(field);
        at += fieldDescriptorBytes;
    }
    if (at >= descriptors.size())
        return fail(QStringLiteral("%1 has a damaged header: its field list has no end mark.").arg(m_name));
    if (m_fields.isEmpty())
        return fail(QStringLiteral("%1 has no fields.").arg(m_name));
    // The offset now stands just past the last field. With the deletion mark, a C field of 10 and
    // an N field of 5 it is 1 + 10 + 5 = 16, and the header must give the same length, because
    // next() compares and copies whole records of that size.
    if (unsigned(offset) != recordLength)
        return fail(QStringLiteral("%1 has a damaged header: its records are %2 bytes long, but its fields take %3.")
                        .arg(m_name)
                        .arg(recordLength)
                        .arg(offset));

    // Computed in 64 bits so that a large count cannot wrap. A header of 97 bytes with 3 records
    // of 16 gives 145: a shorter file is cut short, 145 to 160 bytes are accepted, and at 161 a
    // fourth record would fit, so the count is refused.
    const qint64 expected = qint64(headerLength) + qint64(records) * recordLength;
    if (expected > fileSize)
        return fail(QStringLiteral("%1 is cut short: its header announces %2 records of %3 bytes, but the file "
                                   "holds only %4.")
                        .arg(m_name)
                        .arg(records)
                        .arg(recordLength)
                        .arg((fileSize - headerLength) / recordLength));
    // After the records comes at most an end-of-file mark: room for another
    // record means the count lies and records would be lost.
    if (fileSize - expected >= recordLength)
        return fail(QStringLiteral("%1 has a damaged header: it announces %2 records, but the file holds %3.")
                        .arg(m_name)
                        .arg(records)
                        .arg((fileSize - headerLength) / recordLength));
    m_recordCount = records;
    m_recordLength = qsizetype(recordLength);
    return true;
}

bool DbfReader::readPastEnd() const
{
    // Without an open table the answer is false.
    return m_table && m_table->source.pastEnd;
}

DbfReader::Next DbfReader::next(QList<CellValue> *values)
{
    if (!m_table || !m_table->handle)
        return Next::Failed;
    while (m_nextRecord < m_recordCount) {
        const char *record = DBFReadTuple(m_table->handle, int(m_nextRecord));
        // Counted before anything can fail, so that m_nextRecord is already the number from 1 that
        // the messages here and in fieldValue() give for this record.
        ++m_nextRecord;
        if (!record) {
            fail(QStringLiteral("%1 cannot be read at record %2: %3")
                     .arg(m_name)
                     .arg(m_nextRecord)
                     .arg(DbfSource::lastLibraryError()));
            return Next::Failed;
        }
        // The first byte of a record is its deletion mark. A deleted record is counted but not
        // remembered, so the comparison below is with the last record handed out.
        if (record[0] == deletedMark)
            continue;
        values->resize(m_fields.size());
        // Sorted tables repeat most fields from one record to the next: such a
        // field shares the value read before instead of being read again.
        const bool hasPrevious = m_previousRecord.size() == m_recordLength;
        m_previousValues.resize(m_fields.size());
        for (qsizetype i = 0; i < m_fields.size(); ++i) {
            const int offset = m_offsets.at(i);
            const int width = m_fields.at(i).width;
            CellValue &value = (*values)[i];
            // Equal bytes in the same field give the same value, so comparing the raw bytes is
            // enough. The size test above fails for the first record, when nothing is remembered
            // yet.
            if (hasPrevious && std::memcmp(record + offset, m_previousRecord.constData() + offset, size_t(width)) == 0) {
                value = m_previousValues.at(i);
                continue;
            }
            if (!fieldValue(i, record + offset, &value)) {
                // Fields before this one have already replaced their entries in m_previousValues,
                // while m_previousRecord still holds the older bytes. Clearing it stops a later
                // call from pairing the two.
                m_previousRecord.clear();
                return Next::Failed;
            }
            m_previousValues[i] = value;
        }
        m_previousRecord.resize(m_recordLength);
        // shapelib returns a pointer into its own record buffer, which the next read overwrites,
        // so the bytes are copied.
        std::memcpy(m_previousRecord.data(), record, size_t(m_recordLength));
        return Next::Record;
    }
    return Next::End;
}

// Strips the padding, then checks and converts what is left according to the field's type. False
// means that the value was refused and m_error names the record and the field.
bool DbfReader::fieldValue(qsizetype index, const char *bytes, CellValue *value)
{
    const Field &field = m_fields.at(index);
    int begin = 0;
    int end = field.width;
    // Zero bytes count as padding as well as blanks. A C field holding "  AB  " becomes "  AB",
    // and an N field holding "  12.5" becomes "12.5".
    while (end > begin && isPadding(bytes[end - 1]))
        --end;
    // Numbers, dates and logicals may stand anywhere in their field; text
    // keeps its leading blanks.
    if (field.type != 'C') {
        while (begin < end && isPadding(bytes[begin]))
            ++begin;
    }
    // Nothing but padding gives null for every type, so a blank character field is null too and
    // not an empty text.
    if (begin == end) {
        *value = CellValue();
        return true;
    }
    const char *text = bytes + begin;
    const int length = end - begin;
    // Returns false through fail(), so each case can return its result. A field without a name is
    // called by its position, counted from 1.
    const auto refuse = [&](const QString &what) {
        const QString name = field.name.isEmpty() ? QString::number(index + 1) : field.name;
        return fail(QStringLiteral("%1, record %2, field %3: \"%4\" %5.")
                        .arg(m_name)
                        .arg(m_nextRecord)
                        .arg(name, QString::fromLatin1(text, length), what));
    };
    switch (field.type) {
    case 'C':
        *value = m_utf8 ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
        return true;
    case 'N':
    case 'F':
        if (!isNumberText(text, length))
            return refuse(QStringLiteral("is not a number"));
        *value = QString::fromLatin1(text, length);
        return true;
    case 'D': {
        const QByteArray digits(text, length);
        // The width of a date was checked to be 8, so eight zeros are the whole field.
        if (digits.count('0') == 8) {
            // Some writers leave an empty date as zeros.
            *value = CellValue();
            return true;
        }
        // toInt() is reached only with exactly eight digits; anything else gets a null QDate and
        // is refused. "20240229" becomes "2024-02-29", while "20240230" has the right form but is
        // no day of the calendar and fails isValid().
        bool allDigits = length == 8;
        for (const char c : digits)
            allDigits = allDigits && c >= '0' && c <= '9';
        const QDate date = allDigits ? QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.right(2).toInt())
                                     : QDate();
        if (!date.isValid())
            return refuse(QStringLiteral("is not a date (yyyymmdd)"));
        *value = date.toString(Qt::ISODate);
        return true;
    }
    case 'L':
        switch (text[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            *value = QStringLiteral("T");
            return length == 1 || refuse(QStringLiteral("is not a logical value"));
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            *value = QStringLiteral("F");
            return length == 1 || refuse(QStringLiteral("is not a logical value"));
        // The question mark stands for a logical that was never set, so it reads as null like a
        // blank one.
        case '?':
            *value = CellValue();
            return true;
        default:
            return refuse(QStringLiteral("is not a logical value"));
        }
    }
    // checkHeader() lets only the types handled above through, so a table that opened does not get
    // here.
    return refuse(QStringLiteral("has a type that cannot be read"));
}
