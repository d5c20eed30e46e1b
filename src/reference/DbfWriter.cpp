/*
 * Writes a dBase table from rows of text through shapelib. create() makes the file and its fields,
 * append() lays each row out in one reused record buffer and writes it whole, and close() compares
 * the file's size with what was written. The order is create(), append() for each row, then
 * close(), whose result tells whether the table is complete.
 */
#include "reference/DbfWriter.h"

#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <cstring>

namespace {

DBFHandle handleOf(void *handle)
{
    return static_cast<DBFHandle>(handle);
}

} // namespace

DbfWriter::~DbfWriter()
{
    // The result is lost here, so a caller who needs to know about a failed write calls close()
    // first.
    close();
}

bool DbfWriter::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool DbfWriter::create(const QString &path, const QList<DbfReader::Field> &fields)
{
    close();
    m_path = path;
    m_fields = fields;
    m_records = 0;
    if (!path.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        return fail(QStringLiteral("%1: a dBase table's name ends in .dbf.").arg(path));
    DBFHandle handle = DBFCreate(QFile::encodeName(path).constData());
    if (!handle)
        return fail(QStringLiteral("%1 cannot be created.").arg(path));
    m_handle = handle;
    int recordLength = 1;
    for (const DbfReader::Field &field : fields) {
        if (DBFAddNativeFieldType(handle, field.name.toLatin1().constData(), field.type, field.width, field.decimals)
            < 0)
            return fail(QStringLiteral("%1: the field %2 cannot be added.").arg(path, field.name));
        recordLength += field.width;
    }
    // One byte for the deletion mark and then the widths of the fields; a blank mark means that
    // the record is not deleted.
    m_record = QByteArray(recordLength, ' ');
    return true;
}

bool DbfWriter::append(const QStringList &values)
{
    if (!m_handle)
        return fail(QStringLiteral("No dBase table is open for writing."));
    if (values.size() != m_fields.size())
        return fail(QStringLiteral("%1: a record has %2 fields, not %3.").arg(m_path).arg(m_fields.size()).arg(values.size()));
    m_record.fill(' ');
    int offset = 1;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const DbfReader::Field &field = m_fields.at(i);
        QByteArray text = values.at(i).toLatin1();
        // Dates are stored without dashes: "2024-02-29" becomes the eight bytes "20240229".
        if (field.type == 'D')
            text.replace('-', "");
        // Also the bound for the copy below: a longer text would run into the next field or past
        // the end of the record.
        if (text.size() > field.width)
            return fail(QStringLiteral("%1, record %2, field %3: \"%4\" is wider than %5 characters.")
                            .arg(m_path)
                            .arg(m_records + 1)
                            .arg(field.name, values.at(i))
                            .arg(field.width));
        // Numbers stand at the right of their field, everything else at the left.
        const bool right = field.type == 'N' || field.type == 'F';
        // "12.5" in a number field of width 6 starts 6 - 4 = 2 bytes in, after two blanks.
        std::memcpy(m_record.data() + offset + (right ? field.width - text.size() : 0), text.constData(),
                    size_t(text.size()));
        offset += field.width;
    }
    if (!DBFWriteTuple(handleOf(m_handle), m_records, m_record.data()))
        return fail(QStringLiteral("%1 cannot be written at record %2.").arg(m_path).arg(m_records + 1));
    ++m_records;
    return true;
}

bool DbfWriter::close()
{
    // An earlier message stays in m_error, so a failed create() or append() makes close() return
    // false as well.
    if (!m_handle)
        return m_error.isEmpty();
    DBFClose(handleOf(m_handle));
    m_handle = nullptr;
    // shapelib writes the last record and the header on closing without a
    // word on failure: a full disk shows in the size.
    const qint64 expected = 32 + 32 * qint64(m_fields.size()) + 1 + qint64(m_records) * m_record.size() + 1;
    // The parts are the header, one descriptor a field, its end mark, the records and the
    // end-of-file mark. Two fields and 3 records of 16 bytes give 32 + 64 + 1 + 48 + 1 = 146.
    if (QFileInfo(m_path).size() != expected)
        return fail(QStringLiteral("%1 could not be written in full.").arg(m_path));
    return m_error.isEmpty();
}
