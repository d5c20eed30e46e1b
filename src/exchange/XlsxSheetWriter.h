#pragma once

#include <QStringView>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Hands the cells of one sheet to the spreadsheet library on a thread of its
// own, in batches, so that the rows are read and prepared while the library
// formats and stores the ones before them: the two take about as long. From
// its start to finish() no other thread calls the library for that workbook.
// Where no thread can be had, each batch is written as it fills.
class XlsxSheetWriter
{
public:
    XlsxSheetWriter(lxw_workbook *workbook, lxw_worksheet *sheet, lxw_format *dateFormat);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter &) = delete;
    XlsxSheetWriter &operator=(const XlsxSheetWriter &) = delete;

    void text(int row, int column, QStringView text);
    // A number shown with that many places after the point.
    void number(int row, int column, double value, int places);
    void date(int row, int column, int year, int month, int day);

    // The library's status of the first cell it refused so far (LXW_NO_ERROR
    // while none); cells after a refused one are not written.
    int status() const { return m_status.load(std::memory_order_relaxed); }
    // Waits until every cell is written; the status.
    int finish();

private:
    enum class Kind : std::uint8_t { Text, Number, Date };
    struct Cell
    {
        std::uint32_t row;
        std::uint16_t column;
        Kind kind;
        // Number: the places shown; date: year × 10000 + month × 100 + day;
        // text: where its bytes begin in the batch's texts.
        std::int64_t detail;
        double value;
    };
    struct Batch
    {
        std::vector<Cell> cells;
        // The texts' UTF-8 bytes, each closed by a zero byte.
        std::string texts;
    };

    void submit();
    void run();
    void write(const Batch &batch);
    lxw_format *placesFormat(int places);

    lxw_workbook *m_workbook;
    lxw_worksheet *m_sheet;
    lxw_format *m_dateFormat;
    // Touched by the writing thread only.
    std::map<int, lxw_format *> m_placesFormats;
    std::atomic<int> m_status{0};

    Batch m_filling;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex: batches waiting for the library, emptied ones for
    // the next cells, and whether the last batch has been handed over.
    std::deque<Batch> m_full;
    std::vector<Batch> m_spare;
    bool m_closing = false;
    std::thread m_thread;
};
