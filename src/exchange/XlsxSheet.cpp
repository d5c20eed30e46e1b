#include "exchange/XlsxSheet.h"

#include "exchange/TemporaryBeside.h"
#include "exchange/XlsxSheetWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

namespace {

// The digits a double carries faithfully.
const int doubleDigits = 15;
// Column widths, in the widths of a digit: room beside the widest value, and
// no wider than a screen shows comfortably.
const int widthMargin = 2;
const int widestColumn = 80;

// The library writes numbers with the C library's printf, which follows the
// program's locale: under German settings a column width of 9.5 would go into
// the file as "9,5", which no spreadsheet reads. Its calls on this thread run
// with C numbers (the cells' thread sets its own).
class CNumbers
{
public:
    CNumbers() : m_numbers(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr)))
    {
        if (m_numbers)
            m_previous = uselocale(m_numbers);
    }
    ~CNumbers()
    {
        if (m_numbers) {
            uselocale(m_previous);
            freelocale(m_numbers);
        }
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    locale_t m_numbers;
    locale_t m_previous = nullptr;
};

// Takes what the library writes on standard error while it lives: the
// library reports a failed file there itself, in lines of its own making,
// where the system's reason stands ("System error = No space left on
// device"). The program reports the failure in its own words instead.
class LibraryMessages
{
public:
    LibraryMessages()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        // A library that wrote more than the pipe holds loses the rest
        // instead of waiting for a reader.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        m_reader = ends[0];
    }
    ~LibraryMessages()
    {
        restore();
        if (m_reader >= 0)
            close(m_reader);
    }
    LibraryMessages(const LibraryMessages &) = delete;
    LibraryMessages &operator=(const LibraryMessages &) = delete;

    // The system's reason the library's lines name; empty when none does.
    QString systemReason()
    {
        restore();
        if (m_reader < 0)
            return {};
        fcntl(m_reader, F_SETFL, O_NONBLOCK);
        QByteArray lines;
        char chunk[4096];
        for (ssize_t got; (got = read(m_reader, chunk, sizeof chunk)) > 0;)
            lines.append(chunk, qsizetype(got));
        static const QRegularExpression reason(QStringLiteral("System error = ([^\n]*)"));
        const QRegularExpressionMatch match = reason.match(QString::fromLocal8Bit(lines));
        return match.hasMatch() ? match.captured(1).trimmed() : QString();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    int m_saved = -1;
    int m_reader = -1;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The places after the point a cell shows of a number given as its plain
// text: all it has, as far as the 15 digits a double carries faithfully go.
int shownPlaces(QByteArrayView plainText)
{
    const qsizetype point = plainText.indexOf('.');
    if (point < 0)
        return 0;
    const int places = int(plainText.size() - point - 1);
    int wholeDigits = 0;
    for (qsizetype at = 0; at < point; ++at) {
        if (isDigit(plainText[at]) && (wholeDigits > 0 || plainText[at] != '0'))
            ++wholeDigits;
    }
    if (wholeDigits > 0)
        return std::clamp(doubleDigits - wholeDigits, 0, places);
    int zeros = 0;
    while (point + 1 + zeros < plainText.size() && plainText[point + 1 + zeros] == '0')
        ++zeros;
    return std::min(places, zeros + doubleDigits);
}

// The characters a number takes in its cell with that many places shown.
int shownWidth(QByteArrayView plainText, int places)
{
    const qsizetype point = plainText.indexOf('.');
    const int whole = int(point < 0 ? plainText.size() : point);
    // One more for a carry of the rounding (9.99 shown as 10.0).
    return whole + 1 + (places > 0 ? places + 1 : 0);
}

// The characters a reader sees in the widest line of the text (a character
// beyond the Basic Multilingual Plane is two UTF-16 units and one character).
int widestLine(QStringView text)
{
    qsizetype widest = 0;
    qsizetype line = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text[at];
        if (unit == QLatin1Char('\n')) {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            ++at;
        ++line;
    }
    return int(std::max(widest, line));
}

std::uint32_t little(const QByteArray &bytes, qsizetype at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// The rows that the sheet of a finished workbook holds complete, or -1 when
// the workbook cannot be read. The library does not notice every failed write
// (a full disk cuts its temporary files short and the workbook still closes),
// so the finished file is read back before it takes its place.
long completeRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray zip = file.readAll();
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return -1;
    const QByteArray sheetName("xl/worksheets/sheet1.xml");
    qsizetype entry = little(zip, end + 16, 4);
    for (std::uint32_t i = 0, entries = little(zip, end + 10, 2); i < entries; ++i) {
        if (entry + 46 > zip.size() || little(zip, entry, 4) != 0x02014b50)
            return -1;
        const std::uint32_t compressed = little(zip, entry + 20, 4);
        const std::uint32_t nameSize = little(zip, entry + 28, 2);
        const std::uint32_t local = little(zip, entry + 42, 4);
        if (zip.mid(entry + 46, nameSize) != sheetName || little(zip, entry + 10, 2) != Z_DEFLATED) {
            entry += 46 + nameSize + little(zip, entry + 30, 2) + little(zip, entry + 32, 2);
            continue;
        }
        if (qsizetype(local) + 30 > zip.size())
            return -1;
        const qsizetype data = local + 30 + little(zip, local + 26, 2) + little(zip, local + 28, 2);
        if (data + compressed > zip.size())
            return -1;
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return -1;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
        stream.avail_in = compressed;
        const QByteArrayView rowEnd("</row>");
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        // The bytes at the front of the chunk that the last one left over.
        qsizetype carried = 0;
        long rows = 0;
        int result = Z_OK;
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data() + carried);
            stream.avail_out = uInt(chunk.size() - carried);
            result = inflate(&stream, Z_NO_FLUSH);
            const QByteArrayView text(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
            qsizetype after = 0;
            for (qsizetype at = text.indexOf(rowEnd); at >= 0; at = text.indexOf(rowEnd, after)) {
                ++rows;
                after = at + rowEnd.size();
            }
            // A tag cut by the chunk's end is counted with the next chunk.
            carried = std::min(rowEnd.size() - 1, text.size() - after);
            std::memmove(chunk.data(), text.data() + text.size() - carried, size_t(carried));
        }
        inflateEnd(&stream);
        return result == Z_STREAM_END ? rows : -1;
    }
    return -1;
}

} // namespace

XlsxSheet::XlsxSheet(const QString &path, const QString &sheetName) : m_path(path)
{
    TemporaryBeside::removeStale(QFileInfo(path).absolutePath());
    m_temporaryPath = TemporaryBeside::pathFor(path);
    // The library makes the file only when the sheet is complete: whether
    // it can be made is known before the work begins.
    QFile probe(m_temporaryPath);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_error = QStringLiteral("cannot write %1: %2").arg(path, probe.errorString());
        return;
    }
    probe.close();
    probe.remove();
    const QByteArray file = QFile::encodeName(m_temporaryPath);
    lxw_workbook_options options{};
    // Rows go to disk as they are written, so a large sheet needs little memory.
    options.constant_memory = LXW_TRUE;
    // The library's working files, some as large as the sheet's text, take
    // room on the disk that is to hold the workbook (not in a small /tmp).
    m_workingFolder = QFile::encodeName(QFileInfo(path).absolutePath());
    options.tmpdir = m_workingFolder.data();
    LibraryMessages messages;
    m_workbook = workbook_new_opt(file.constData(), &options);
    if (!m_workbook) {
        const QString reason = messages.systemReason();
        m_error = QStringLiteral("cannot begin the workbook %1%2").arg(path, reason.isEmpty() ? QString() : ": " + reason);
        return;
    }
    m_sheet = workbook_add_worksheet(m_workbook, sheetName.toUtf8().constData());
    if (!m_sheet) {
        m_error = QStringLiteral("cannot begin the sheet %1 of %2").arg(sheetName, path);
        return;
    }
    lxw_format *dateFormat = workbook_add_format(m_workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    m_writer = std::make_unique<XlsxSheetWriter>(m_workbook, m_sheet, dateFormat);
}

XlsxSheet::~XlsxSheet()
{
    // The cells' thread ends before the workbook does.
    m_writer.reset();
    if (m_workbook) {
        // An abandoned workbook: whatever the library says of it is of no use.
        const LibraryMessages messages;
        workbook_close(m_workbook);
        QFile::remove(m_temporaryPath);
    }
}

void XlsxSheet::note(int status)
{
    if (status != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QStringLiteral("cannot write %1: %2")
                      .arg(m_path, QString::fromLatin1(lxw_strerror(static_cast<lxw_error>(status))));
}

void XlsxSheet::widen(int column, int characters)
{
    if (column >= int(m_widths.size()))
        m_widths.resize(size_t(column) + 1, 0);
    m_widths[size_t(column)] = std::max(m_widths[size_t(column)], characters);
}

void XlsxSheet::countRow(int row)
{
    if (row != m_lastRow) {
        m_lastRow = row;
        ++m_rowsWritten;
        // A cell the library refused shows a row or so later.
        note(m_writer->status());
    }
}

void XlsxSheet::writeText(int row, int column, const QString &text)
{
    if (!m_writer || text.isNull())
        return;
    countRow(row);
    widen(column, widestLine(text));
    m_writer->text(row, column, text);
}

void XlsxSheet::writeNumber(int row, int column, const Decimal &value)
{
    if (!m_writer || value.isNull())
        return;
    m_digits.resize(0);
    value.appendTo(m_digits);
    countRow(row);
    const int places = shownPlaces(m_digits);
    widen(column, shownWidth(m_digits, places));
    m_writer->number(row, column, *value.toDouble(), places);
}

void XlsxSheet::writeDate(int row, int column, const QDate &date)
{
    if (!m_writer || !date.isValid())
        return;
    countRow(row);
    widen(column, int(QStringLiteral("yyyy-mm-dd").size()));
    m_writer->date(row, column, date.year(), date.month(), date.day());
}

void XlsxSheet::freeze(int rows, int columns)
{
    m_frozenRows = rows;
    m_frozenColumns = columns;
}

bool XlsxSheet::finish()
{
    if (!m_workbook)
        return false;
    if (m_writer)
        note(m_writer->finish());
    m_writer.reset();
    if (m_frozenRows > 0 || m_frozenColumns > 0)
        worksheet_freeze_panes(m_sheet, lxw_row_t(m_frozenRows), lxw_col_t(m_frozenColumns));
    const CNumbers numbers;
    for (size_t column = 0; column < m_widths.size(); ++column) {
        if (m_widths[column] > 0)
            worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column),
                                 std::min(m_widths[column] + widthMargin, widestColumn), nullptr);
    }
    LibraryMessages messages;
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    if (closed != LXW_NO_ERROR && m_error.isEmpty()) {
        const QString reason = messages.systemReason();
        if (!reason.isEmpty())
            m_error = QStringLiteral("cannot write %1: %2").arg(m_path, reason);
    }
    note(closed);
    if (m_error.isEmpty() && completeRows(m_temporaryPath) != m_rowsWritten)
        m_error = QStringLiteral("cannot write %1: the workbook was cut short (is the disk full?)").arg(m_path);
    if (m_error.isEmpty() && std::rename(QFile::encodeName(m_temporaryPath).constData(),
                                         QFile::encodeName(m_path).constData())
                                 != 0)
        m_error = QStringLiteral("cannot move the finished workbook to %1: %2")
                      .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!m_error.isEmpty()) {
        QFile::remove(m_temporaryPath);
        return false;
    }
    return true;
}
