#include "CsvWriter.h"

#include <QIODevice>

#include <csv.h>

#include <cerrno>
#include <cstring>

CsvWriter::CsvWriter(QIODevice &device) : m_device(device)
{
}

void CsvWriter::writeByteOrderMark()
{
    write(QByteArrayView("\xEF\xBB\xBF", 3));
}

void CsvWriter::appendField(const QString &field)
{
    const QByteArray bytes = field.toUtf8();
    const bool needsQuotes = bytes.contains(',') || bytes.contains('"') || bytes.contains('\n')
                             || bytes.contains('\r') || bytes.startsWith(' ') || bytes.endsWith(' ');
    if (!needsQuotes) {
        m_line += bytes;
        return;
    }
    // Two quotes around, each quote doubled: at most twice the size plus two.
    m_quoted.resize(bytes.size() * 2 + 2);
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
    m_line += "\r\n";
    write(m_line);
}

void CsvWriter::write(QByteArrayView bytes)
{
    if (!m_ok)
        return;
    errno = 0;
    m_ok = m_device.write(bytes.data(), bytes.size()) == bytes.size();
    if (!m_ok)
        m_failure = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : m_device.errorString();
}
