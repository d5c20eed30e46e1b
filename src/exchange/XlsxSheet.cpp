#include "XlsxSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The digits a double carries faithfully.
const int doubleDigits = 15;

} // namespace

XlsxSheet::XlsxSheet(const QString &path, const QString &sheetName) : m_path(path)
{
    const QFileInfo target(path);
    m_temporaryPath = target.dir().filePath(QStringLiteral(".%1.%2-%3.tmp")
                                                .arg(target.fileName())
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const QByteArray file = QFile::encodeName(m_temporaryPath);
    lxw_workbook_options options{};
    // Rows go to disk as they are written, so a large sheet needs little memory.
    options.constant_memory = LXW_TRUE;
    m_workbook = workbook_new_opt(file.constData(), &options);
    if (!m_workbook) {
        m_error = QStringLiteral("cannot begin the workbook %1").arg(path);
        return;
    }
    m_sheet = workbook_add_worksheet(m_workbook, sheetName.toUtf8().constData());
    m_dateFormat = workbook_add_format(m_workbook);
    format_set_num_format(m_dateFormat, "yyyy-mm-dd");
    if (!m_sheet)
        m_error = QStringLiteral("cannot begin the sheet %1 of %2").arg(sheetName, path);
}

XlsxSheet::~XlsxSheet()
{
    if (m_workbook) {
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

bool XlsxSheet::fitsDouble(const Decimal &value)
{
    int digits = 0;
    bool leading = true;
    for (const QChar c : value.toString()) {
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++digits;
    }
    return digits <= doubleDigits;
}

lxw_format *XlsxSheet::placesFormat(int places)
{
    if (places <= 0)
        return nullptr;
    auto found = m_placesFormats.find(places);
    if (found == m_placesFormats.end()) {
        lxw_format *format = workbook_add_format(m_workbook);
        const QByteArray pattern = "0." + QByteArray(places, '0');
        format_set_num_format(format, pattern.constData());
        found = m_placesFormats.emplace(places, format).first;
    }
    return found->second;
}

void XlsxSheet::writeText(int row, int column, const QString &text)
{
    if (!m_sheet || text.isNull())
        return;
    note(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), nullptr));
}

void XlsxSheet::writeNumber(int row, int column, const Decimal &value)
{
    if (!m_sheet || value.isNull())
        return;
    const QString text = value.toString();
    if (!fitsDouble(value)) {
        writeText(row, column, text);
        return;
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const int places = point < 0 ? 0 : int(text.size() - point - 1);
    note(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), *value.toDouble(), placesFormat(places)));
}

void XlsxSheet::writeDate(int row, int column, const QDate &date)
{
    if (!m_sheet || !date.isValid())
        return;
    lxw_datetime day{date.year(), date.month(), date.day(), 0, 0, 0.0};
    note(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &day, m_dateFormat));
}

void XlsxSheet::freeze(int rows, int columns)
{
    if (m_sheet)
        worksheet_freeze_panes(m_sheet, lxw_row_t(rows), lxw_col_t(columns));
}

bool XlsxSheet::finish()
{
    if (!m_workbook)
        return false;
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    note(closed);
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
