/*
 * Turns each rating that a ProducerBatch hands to a callback into one line on a device or one row
 * of a spreadsheet. JSON, CSV and sheet output fill a RateTable::Row first and take their columns
 * from RateTable::columns(), while the text format prints the rating's own record instead. A
 * LineWriter serves one run: header at most once, a line per rating, then finish() to flush and
 * collect the first output error. A failure of the batch takes precedence over one of the output.
 */
#include "services/RateReport.h"

#include "data/Connection.h"
#include "exchange/CsvWriter.h"
#include "exchange/XlsxSheet.h"
#include "rating/RatingRecordText.h"
#include "services/JsonText.h"
#include "services/OwnDatabaseFile.h"
#include "services/RateTable.h"
#include "services/RatingRecordJson.h"

#include <QFileDevice>
#include <QIODevice>

#include <charconv>
#include <cstring>

namespace {

// Bytes onto a line with one resize: QByteArray's own append goes through its
// general insert, which a line of thirty fields pays for thirty times over.
void appendBytes(QByteArray &line, const char *bytes, qsizetype size)
{
    // The old size is the write offset. data() is asked for after the resize, since growing may
    // move the buffer.
    const qsizetype at = line.size();
    line.resize(at + size);
    std::memcpy(line.data() + at, bytes, size_t(size));
}

// For string literals: Size counts the terminating zero, so "null" arrives as 5 and 4 bytes are
// appended.
template <qsizetype Size>
void appendBytes(QByteArray &line, const char (&bytes)[Size])
{
    appendBytes(line, bytes, Size - 1);
}

// A cell's exact text into a JSON line, or null.
void appendJsonCell(QByteArray &line, const CellValue &cell)
{
    switch (cell.kind()) {
    case CellValue::Kind::Null:
        appendBytes(line, "null");
        return;
    case CellValue::Kind::Text:
        appendJsonString(line, *cell.text());
        return;
    case CellValue::Kind::Decimal:
        cell.toDecimal().appendTo(line);
        return;
    case CellValue::Kind::Integer: {
        char digits[16];
        // to_chars writes no terminating zero, so the length comes from the end pointer it
        // returns.
        const auto end = std::to_chars(digits, digits + sizeof digits, *cell.toInteger()).ptr;
        appendBytes(line, digits, end - digits);
        return;
    }
    }
}

// Writes the lines, reusing one buffer.
class LineWriter
{
public:
    LineWriter(RateReport::Format format, bool withSteps, QIODevice &out)
        : m_format(format), m_withSteps(withSteps), m_out(out), m_csv(out)
    {
        m_line.reserve(2048);
        bool first = true;
        for (const RateTable::Column &column : RateTable::columns()) {
            // The opening brace belongs to the first key and the comma to each later one, giving
            // {"a": and then ,"b":. Lines are therefore built without a separator test per column.
            m_jsonKeys << QByteArray(first ? "{\"" : ",\"") + column.name + "\":";
            first = false;
        }
    }

    void writeHeader()
    {
        if (m_format != RateReport::Format::Csv)
            return;
        QStringList names;
        for (const RateTable::Column &column : RateTable::columns())
            names << QString::fromLatin1(column.name);
        m_csv.writeRecord(names);
    }

    void writeLine(const ProducerBatch::Rating &rating)
    {
        if (m_format == RateReport::Format::Text) {
            writeText(rating);
            return;
        }
        // The row must be filled before either branch, as both read its cells; writeJson takes the
        // notices from it too.
        m_row.fill(rating);
        if (m_format == RateReport::Format::Csv)
            m_csv.writeCells(m_row.cells());
        else
            writeJson(rating);
    }

    // Sends what is buffered; the system's reason when the output could not be written.
    Failure finish()
    {
        // A QFileDevice may hold bytes back, so a full disk can show only at this flush. Other
        // devices skip it. The flush runs even after an earlier error, but that earlier error is
        // the one reported.
        if (auto *file = qobject_cast<QFileDevice *>(&m_out); file && !file->flush() && m_failure.isEmpty())
            m_failure = file->errorString();
        if (!m_csv.ok() && m_failure.isEmpty())
            m_failure = m_csv.failure();
        if (m_failure.isEmpty())
            return {};
        return Failure::notWritten(QStringLiteral("cannot write the output: %1").arg(m_failure));
    }

private:
    void writeJson(const ProducerBatch::Rating &rating)
    {
        m_line.truncate(0);
        const std::vector<RateTable::Column> &columns = RateTable::columns();
        for (size_t i = 0; i < columns.size(); ++i) {
            const QByteArray &key = m_jsonKeys.at(qsizetype(i));
            appendBytes(m_line, key.constData(), key.size());
            // Notices become a JSON array of separate strings, [] when there are none, instead of
            // the joined text that the CSV and the sheet carry.
            if (columns[i].kind != RateTable::Kind::Notices) {
                appendJsonCell(m_line, m_row.cells()[i]);
                continue;
            }
            appendBytes(m_line, "[");
            for (qsizetype n = 0; n < m_row.notices().size(); ++n) {
                if (n > 0)
                    appendBytes(m_line, ",");
                appendJsonString(m_line, m_row.notices().at(n));
            }
            appendBytes(m_line, "]");
        }
        if (m_withSteps) {
            m_line += ",\"steps\":";
            // The record is already JSON and goes in unquoted; a rating without one gets null, so
            // the "steps" key is present on each line when steps are asked for.
            m_line += rating.record ? ratingRecordJson(*rating.record) : QByteArray("null");
        }
        appendBytes(m_line, "}\n");
        write();
    }

    void writeText(const ProducerBatch::Rating &rating)
    {
        // One arg() call with all four values replaces them in a single pass, so a percent sign
        // inside a key is not taken for a placeholder.
        m_line = QStringLiteral("ssn_taxid %1, state code %2, county code %3: %4\n")
                     .arg(rating.key.ssn_taxid, rating.key.state_code, rating.key.county_code, rating.status)
                     .toUtf8();
        if (!rating.notices.isEmpty())
            m_line += QStringLiteral("notices: %1\n").arg(rating.notices.join(QStringLiteral(", "))).toUtf8();
        m_line += rating.record ? ratingRecordText(*rating.record).toUtf8() : QByteArray("no history rows to rate\n");
        write();
    }

    void write()
    {
        // A short write counts as a failure too. Only the first reason is kept, and it surfaces in
        // finish(); the run itself goes on.
        if (m_out.write(m_line) != m_line.size() && m_failure.isEmpty())
            m_failure = m_out.errorString();
    }

    RateReport::Format m_format;
    bool m_withSteps;
    QIODevice &m_out;
    CsvWriter m_csv;
    RateTable::Row m_row;
    QByteArray m_line;
    // "key": of each column, with what goes before it, made once.
    QByteArrayList m_jsonKeys;
    QString m_failure;
};

// Stopped is no failure here: it means the callback returned false, and the caller that did so has
// to report its own reason.
Failure failureOf(const ProducerBatch &batch, ProducerBatch::Outcome outcome)
{
    switch (outcome) {
    case ProducerBatch::Outcome::NoSuchProducer:
        return Failure::refused(batch.error());
    case ProducerBatch::Outcome::DatabaseFailed:
        return Failure::databaseFailed(batch.error());
    case ProducerBatch::Outcome::Done:
    case ProducerBatch::Outcome::Stopped:
        break;
    }
    return {};
}

} // namespace

RateReport::Outcome RateReport::writeLines(Connection &sqlca, const std::optional<ProducerBatch::Key> &only,
                                           Format format, bool explain, QIODevice &out)
{
    Outcome outcome;
    LineWriter writer(format, explain, out);
    ProducerBatch batch(sqlca);
    // Has to precede run(), which makes the ratings.
    batch.setRecording(explain);
    const ProducerBatch::Outcome ran = batch.run(only, [&](const ProducerBatch::Rating &rating) {
        // The header waits for the first rating, so a run refused for an unknown producer leaves
        // the output untouched. A run that ends well without producers gets its header after the
        // loop.
        if (outcome.producers++ == 0)
            writer.writeHeader();
        writer.writeLine(rating);
        return true;
    });
    outcome.failure = failureOf(batch, ran);
    if (outcome.failure.kind == Failure::Kind::Refused)
        return outcome;
    // What was rated before the database failed is still written.
    if (outcome.producers == 0 && !outcome.failure.failed())
        writer.writeHeader();
    // finish() runs in either case, for its flush; its result is dropped when the database has
    // already failed.
    if (const Failure written = writer.finish(); !outcome.failure.failed())
        outcome.failure = written;
    return outcome;
}

RateReport::Outcome RateReport::writeSheet(Connection &sqlca, const std::optional<ProducerBatch::Key> &only,
                                           const QString &path)
{
    Outcome outcome;
    // Checked before the sheet is constructed on this path, so that one of the database's own
    // files is never opened for writing.
    if (outcome.failure = refuseDatabaseFile(sqlca, path); outcome.failure.failed())
        return outcome;
    XlsxSheet sheet(path, QStringLiteral("rate"));
    if (!sheet.isOpen()) {
        outcome.failure = Failure::notWritten(sheet.error());
        return outcome;
    }
    const std::vector<RateTable::Column> &columns = RateTable::columns();
    for (size_t column = 0; column < columns.size(); ++column)
        sheet.writeText(0, int(column), QString::fromLatin1(columns[column].name));
    sheet.freeze(1, 3);
    RateTable::Row row;
    ProducerBatch batch(sqlca);
    const ProducerBatch::Outcome ran = batch.run(only, [&](const ProducerBatch::Rating &rating) {
        // Row 0 holds the column names, so counting up first puts the first producer in row 1.
        const int at = int(++outcome.producers);
        row.fill(rating);
        for (size_t column = 0; column < columns.size(); ++column) {
            const CellValue &cell = row.cells()[column];
            switch (columns[column].kind) {
            case RateTable::Kind::Text:
            case RateTable::Kind::Notices:
                sheet.writeText(at, int(column), cell.toText());
                break;
            case RateTable::Kind::Figure:
                // An empty figure leaves its cell blank, which keeps it apart from a real zero.
                if (!cell.isNull())
                    sheet.writeNumber(at, int(column), cell.toDecimal());
                break;
            case RateTable::Kind::Date:
                // Takes the QDate and not the cell, whose value is YYYY-MM-DD text, so the sheet
                // receives a date.
                sheet.writeDate(at, int(column), row.expire());
                break;
            }
        }
        // A sheet error ends the batch early instead of rating the remaining producers for
        // nothing. The producer whose row failed is already counted.
        return sheet.error().isEmpty();
    });
    // A failed batch returns before sheet.finish(), unlike writeLines, which still completes the
    // lines it has.
    if (outcome.failure = failureOf(batch, ran); outcome.failure.failed())
        return outcome;
    if (!sheet.finish())
        outcome.failure = Failure::notWritten(sheet.error());
    return outcome;
}
