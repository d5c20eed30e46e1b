/*
 * Passes cells to the library through a bounded queue of batches. text(), number() and date()
 * append to m_filling, which stays with the calling thread and so needs no lock; submit() moves a
 * full batch into m_full. run() takes it from there, write() hands its cells to the library, and
 * the emptied batch comes back through m_spare with its memory. One mutex and one condition
 * variable serve both directions.
 */
#include "exchange/XlsxSheetWriter.h"

#include <QByteArray>

#include <xlsxwriter.h>

#include <locale.h>
#include <system_error>

namespace {

// Cells of a batch, and text bytes after which a batch is handed over: a few
// hundred rows, so that the library is kept busy while memory stays small.
const std::size_t batchCells = 8192;
const std::size_t batchTextBytes = 1 << 20;
// Batches that may wait for the library while the next one fills.
const std::size_t waitingBatches = 2;

} // namespace

XlsxSheetWriter::XlsxSheetWriter(lxw_workbook *workbook, lxw_worksheet *sheet, lxw_format *dateFormat)
    : m_workbook(workbook), m_sheet(sheet), m_dateFormat(dateFormat)
{
    m_filling.cells.reserve(batchCells);
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        // Written on this thread instead, as each batch fills.
    }
}

XlsxSheetWriter::~XlsxSheetWriter()
{
    finish();
}

void XlsxSheetWriter::text(int row, int column, QStringView text)
{
    // The cell keeps an offset, not a pointer, because texts may reallocate as it grows: after
    // "ab" and its zero byte, the next text begins at 3.
    Cell cell{std::uint32_t(row), std::uint16_t(column), Kind::Text, std::int64_t(m_filling.texts.size()), 0};
    std::string &bytes = m_filling.texts;
    const qsizetype start = qsizetype(bytes.size());
    bytes.resize(bytes.size() + std::size_t(text.size()));
    char *out = bytes.data() + start;
    qsizetype at = 0;
    // Most values are ASCII, whose characters are their own bytes.
    for (; at < text.size() && text[at].unicode() < 0x80; ++at)
        out[at] = char(text[at].unicode());
    // A character beyond ASCII can take several bytes, so the bytes copied so far are dropped and
    // the whole text is converted again from its start.
    if (at < text.size()) {
        const QByteArray utf8 = text.toUtf8();
        bytes.resize(std::size_t(start));
        bytes.append(utf8.constData(), std::size_t(utf8.size()));
    }
    bytes.push_back('\0');
    m_filling.cells.push_back(cell);
    if (m_filling.cells.size() >= batchCells || bytes.size() >= batchTextBytes)
        submit();
}

void XlsxSheetWriter::number(int row, int column, double value, int places)
{
    m_filling.cells.push_back({std::uint32_t(row), std::uint16_t(column), Kind::Number, places, value});
    if (m_filling.cells.size() >= batchCells)
        submit();
}

void XlsxSheetWriter::date(int row, int column, int year, int month, int day)
{
    // 15 March 2024 packs to 20240315; write() gets back 2024 by / 10000, 3 by / 100 % 100 and 15
    // by % 100.
    const std::int64_t packed = std::int64_t(year) * 10000 + month * 100 + day;
    m_filling.cells.push_back({std::uint32_t(row), std::uint16_t(column), Kind::Date, packed, 0});
    if (m_filling.cells.size() >= batchCells)
        submit();
}

void XlsxSheetWriter::submit()
{
    if (!m_thread.joinable()) {
        write(m_filling);
        m_filling.cells.clear();
        m_filling.texts.clear();
        return;
    }
    std::unique_lock lock(m_mutex);
    // Holds the caller back while two batches wait, which bounds the memory when the library is
    // the slower side.
    m_changed.wait(lock, [this] { return m_full.size() < waitingBatches; });
    m_full.push_back(std::move(m_filling));
    if (m_spare.empty()) {
        m_filling = Batch();
        m_filling.cells.reserve(batchCells);
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    m_changed.notify_all();
}

int XlsxSheetWriter::finish()
{
    // A second call, such as the destructor's after an explicit finish(), finds no cells and no
    // joinable thread and just returns the status.
    if (!m_filling.cells.empty())
        submit();
    if (m_thread.joinable()) {
        {
            // Set under the mutex, so that run() cannot miss the change between testing its
            // condition and going to sleep.
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    return status();
}

void XlsxSheetWriter::run()
{
    // The library writes numbers with printf, which follows the thread's
    // locale: under German settings 0.05 would go into the file as "0,05",
    // which no spreadsheet reads. This thread writes C numbers.
    const locale_t numbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (numbers)
        uselocale(numbers);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_full.empty() || m_closing; });
        // Closing alone does not end the loop: batches still queued are written first.
        if (m_full.empty())
            break;
        Batch batch = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        // Unlocked during the slow work, so that the caller can queue the next batch meanwhile.
        lock.unlock();
        write(batch);
        batch.cells.clear();
        batch.texts.clear();
        lock.lock();
        m_spare.push_back(std::move(batch));
        m_changed.notify_all();
    }
    lock.unlock();
    if (numbers) {
        // The thread must leave this locale before it is freed; freeing one in use is undefined.
        uselocale(LC_GLOBAL_LOCALE);
        freelocale(numbers);
    }
}

void XlsxSheetWriter::write(const Batch &batch)
{
    for (const Cell &cell : batch.cells) {
        // Keeps the first error. Later batches still pass through here unwritten, so the queue
        // goes on emptying and submit() does not wait forever.
        if (status() != LXW_NO_ERROR)
            return;
        lxw_error written = LXW_NO_ERROR;
        switch (cell.kind) {
        case Kind::Text:
            written = worksheet_write_string(m_sheet, cell.row, cell.column, batch.texts.data() + cell.detail, nullptr);
            break;
        case Kind::Number:
            written = worksheet_write_number(m_sheet, cell.row, cell.column, cell.value,
                                             placesFormat(int(cell.detail)));
            break;
        case Kind::Date: {
            lxw_datetime day{int(cell.detail / 10000), int(cell.detail / 100 % 100), int(cell.detail % 100), 0, 0, 0.0};
            written = worksheet_write_datetime(m_sheet, cell.row, cell.column, &day, m_dateFormat);
            break;
        }
        }
        if (written != LXW_NO_ERROR)
            m_status.store(written, std::memory_order_relaxed);
    }
}

// One format per number of places, made on first use and then shared: 2 gives "0.00". Zero or
// fewer places give null, the library's default format.
lxw_format *XlsxSheetWriter::placesFormat(int places)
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
