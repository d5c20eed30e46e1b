// tuvary-cli rate: rates producers without a worksheet, through the same
// calculation chain, and writes one line per producer.
//
// Numbers are written as exact text: in JSON lines as JSON numbers copied
// verbatim from that text (never through a binary double), in CSV as the bare
// text. Null is JSON null or an empty CSV field. Conditions that left figures
// empty (no planted year, a guarantee of 0, ...) go into the producer's own
// line under "notices", so a large run never floods standard error.

#include "cli/CliCommand.h"
#include "cli/CliConnection.h"
#include "cli/CliRatingSession.h"
#include "cli/JsonText.h"
#include "cli/RatingRecordJson.h"

#include "data/Connection.h"
#include "rating/ProducerBatch.h"
#include "rating/RatingChain.h"
#include "rating/RatingRecordText.h"
#include "exchange/XlsxSheet.h"

#include <QCommandLineParser>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const int exitNotWritten = 3;

// Text is the readable record of --explain.
enum class Format { JsonLines, Csv, Xlsx, Text };

// A figure of the output line as the calculation holds it: a decimal, or a
// whole number; either can be null. Written straight into the line.
class Figure
{
public:
    Figure(const Decimal &value) : m_decimal(value), m_isWhole(false) {}
    template <typename Whole>
    Figure(std::optional<Whole> value) : m_whole(value ? std::optional<std::int64_t>(*value) : std::nullopt)
    {
    }

    bool isNull() const { return m_isWhole ? !m_whole : m_decimal.isNull(); }
    Decimal toDecimal() const { return m_isWhole ? (m_whole ? Decimal(*m_whole) : Decimal()) : m_decimal; }
    // Its exact text; nothing for null.
    void appendTo(QByteArray &line) const
    {
        if (!m_isWhole) {
            m_decimal.appendTo(line);
            return;
        }
        if (!m_whole)
            return;
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, *m_whole).ptr;
        line.append(digits, end - digits);
    }

private:
    Decimal m_decimal;
    std::optional<std::int64_t> m_whole;
    bool m_isWhole = true;
};

// One figure of the output line, named like the figure without its prefix.
struct FigureColumn
{
    const char *key;
    Figure (*value)(const RatingFigures &figures);
};

const FigureColumn figureColumns[] = {
    {"curr_plt_cnt", [](const RatingFigures &f) { return Figure(f.ii_curr_plt_cnt); }},
    {"totyld_curr", [](const RatingFigures &f) { return Figure(f.ii_totyld_curr); }},
    {"prev_plt_cnt", [](const RatingFigures &f) { return Figure(f.ii_prev_plt_cnt); }},
    {"totyld_prev", [](const RatingFigures &f) { return Figure(f.ii_totyld_prev); }},
    {"liab_cnt_curr", [](const RatingFigures &f) { return Figure(f.ii_liab_cnt_curr); }},
    {"totlcr_curr", [](const RatingFigures &f) { return Figure(f.id_totlcr_curr); }},
    {"aph_curr", [](const RatingFigures &f) { return Figure(f.ii_aph_curr); }},
    {"aph_prev", [](const RatingFigures &f) { return Figure(f.ii_aph_prev); }},
    {"guarantee_curr", [](const RatingFigures &f) { return Figure(f.ii_guarantee_curr); }},
    {"corn_silage_tonscurr", [](const RatingFigures &f) { return Figure(f.id_corn_silage_tonscurr); }},
    {"slcr_curr", [](const RatingFigures &f) { return Figure(f.id_slcr_curr); }},
    {"curr_silage_r05", [](const RatingFigures &f) { return Figure(f.id_curr_silage_r05); }},
    {"prev_silage_r05", [](const RatingFigures &f) { return Figure(f.id_prev_silage_r05); }},
    {"silage_92_rate", [](const RatingFigures &f) { return Figure(f.id_silage_92_rate); }},
    {"t_yield", [](const RatingFigures &f) { return Figure(f.id_t_yield); }},
    {"aph_grain_92_ratecurr", [](const RatingFigures &f) { return Figure(f.id_aph_grain_92_ratecurr); }},
    {"aph_grain_92_rateprev", [](const RatingFigures &f) { return Figure(f.id_aph_grain_92_rateprev); }},
    {"curr_nisilage_rate", [](const RatingFigures &f) { return Figure(f.id_curr_nisilage_rate); }},
    {"bushel_loss_formulacurr", [](const RatingFigures &f) { return Figure(f.id_bushel_loss_formulacurr); }},
    {"comparison_formulacurr", [](const RatingFigures &f) { return Figure(f.id_comparison_formulacurr); }},
    {"nonloss_yrs", [](const RatingFigures &f) { return Figure(f.ii_nonloss_yrs); }},
    {"yield", [](const RatingFigures &f) { return Figure(f.ii_yield); }},
    {"cupcap_curr", [](const RatingFigures &f) { return Figure(f.id_cupcap_curr); }},
    {"max_increase", [](const RatingFigures &f) { return Figure(f.id_max_increase); }},
};

void appendCsvField(QByteArray &line, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r')) {
        line += bytes;
        return;
    }
    QByteArray quoted = bytes;
    quoted.replace('"', "\"\"");
    line += '"' + quoted + '"';
}

// Writes the lines to standard output, reusing one buffer.
class LineWriter
{
public:
    // `withSteps`: each JSON line carries its rating's record under "steps".
    LineWriter(Format format, bool withSteps) : m_format(format), m_withSteps(withSteps)
    {
        m_line.reserve(2048);
        for (const FigureColumn &column : figureColumns)
            m_jsonKeys << QByteArray(",\"") + column.key + "\":";
    }

    void writeHeader()
    {
        if (m_format != Format::Csv)
            return;
        m_line = "ssn_taxid,state_code,county_code,status";
        for (const FigureColumn &column : figureColumns) {
            m_line += ',';
            m_line += column.key;
        }
        m_line += ",expire,notices";
        flushLine();
    }

    void writeLine(const ProducerBatch::Rating &result)
    {
        if (m_format == Format::Text)
            buildText(result);
        else if (m_format == Format::Csv)
            buildCsv(result);
        else
            buildJson(result);
        flushLine();
    }

    // False with the system's reason when the output could not be written.
    bool finish(QString *reason = nullptr)
    {
        errno = 0;
        if (std::fflush(stdout) == 0 && !std::ferror(stdout))
            return true;
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        return false;
    }

private:
    // The expiration date as YYYY-MM-DD; nothing when there is none.
    static void appendExpire(QByteArray &line, const ProducerBatch::Rating &result)
    {
        if (!result.chain || !result.chain->idt_expire.isValid())
            return;
        const QDate date = result.chain->idt_expire;
        if (date.year() < 0 || date.year() > 9999) {
            line += date.toString(Qt::ISODate).toLatin1();
            return;
        }
        char text[10];
        const auto put = [&text](int at, int value, int digits) {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                text[at + i] = char('0' + value % 10);
        };
        put(0, date.year(), 4);
        text[4] = '-';
        put(5, date.month(), 2);
        text[7] = '-';
        put(8, date.day(), 2);
        line.append(text, sizeof text);
    }

    // The expiration date as a JSON string, or null.
    void appendJsonExpire(const ProducerBatch::Rating &result)
    {
        if (!result.chain || !result.chain->idt_expire.isValid()) {
            m_line += "null";
            return;
        }
        m_line += '"';
        appendExpire(m_line, result);
        m_line += '"';
    }

    void appendJsonTextOrNull(const QString &text)
    {
        if (text.isNull())
            m_line += "null";
        else
            appendJsonString(m_line, text);
    }

    void buildJson(const ProducerBatch::Rating &result)
    {
        m_line = "{\"ssn_taxid\":";
        appendJsonTextOrNull(result.key.ssn_taxid);
        m_line += ",\"state_code\":";
        appendJsonTextOrNull(result.key.state_code);
        m_line += ",\"county_code\":";
        appendJsonTextOrNull(result.key.county_code);
        m_line += ",\"status\":";
        appendJsonString(m_line, result.status);
        for (qsizetype i = 0; i < qsizetype(std::size(figureColumns)); ++i) {
            const FigureColumn &column = figureColumns[i];
            m_line += m_jsonKeys.at(i);
            if (!result.chain) {
                m_line += "null";
                continue;
            }
            const Figure value = column.value(*result.chain);
            if (value.isNull())
                m_line += "null";
            else
                value.appendTo(m_line);
        }
        m_line += ",\"expire\":";
        appendJsonExpire(result);
        m_line += ",\"notices\":[";
        for (qsizetype i = 0; i < result.notices.size(); ++i) {
            if (i > 0)
                m_line += ',';
            appendJsonString(m_line, result.notices.at(i));
        }
        m_line += ']';
        if (m_withSteps) {
            m_line += ",\"steps\":";
            m_line += result.record ? ratingRecordJson(*result.record) : QByteArray("null");
        }
        m_line += '}';
    }

    void buildCsv(const ProducerBatch::Rating &result)
    {
        m_line.truncate(0);
        appendCsvField(m_line, result.key.ssn_taxid);
        m_line += ',';
        appendCsvField(m_line, result.key.state_code);
        m_line += ',';
        appendCsvField(m_line, result.key.county_code);
        m_line += ',';
        m_line += result.status.toLatin1();
        for (const FigureColumn &column : figureColumns) {
            m_line += ',';
            if (result.chain)
                column.value(*result.chain).appendTo(m_line);
        }
        m_line += ',';
        appendExpire(m_line, result);
        m_line += ',';
        appendCsvField(m_line, result.notices.join(QLatin1Char(';')));
    }

    void buildText(const ProducerBatch::Rating &result)
    {
        m_line = QStringLiteral("ssn_taxid %1, state code %2, county code %3: %4\n")
                     .arg(result.key.ssn_taxid, result.key.state_code, result.key.county_code, result.status)
                     .toUtf8();
        if (!result.notices.isEmpty())
            m_line += QStringLiteral("notices: %1\n").arg(result.notices.join(QStringLiteral(", "))).toUtf8();
        m_line += result.record ? ratingRecordText(*result.record).toUtf8() : QByteArray("no history rows to rate\n");
        m_line.chop(1); // flushLine ends the text
    }

    void flushLine()
    {
        m_line += '\n';
        std::fwrite(m_line.constData(), 1, std::size_t(m_line.size()), stdout);
    }

    Format m_format;
    bool m_withSteps;
    QByteArray m_line;
    // ,"key": of each figure, made once.
    QByteArrayList m_jsonKeys;
};

// Rates the producers into one sheet: a header row, a row per producer with
// its key columns frozen, figures as numbers, the expiration as a date.
// Returns the exit status.
int rateIntoSheet(Connection &sqlca, const std::optional<ProducerBatch::Key> &only, const QString &out)
{
    XlsxSheet sheet(out, QStringLiteral("rate"));
    if (!sheet.isOpen()) {
        printCliError(sheet.error());
        return exitNotWritten;
    }
    QStringList header{"ssn_taxid", "state_code", "county_code", "status"};
    for (const FigureColumn &column : figureColumns)
        header << QString::fromLatin1(column.key);
    header << "expire" << "notices";
    for (int column = 0; column < header.size(); ++column)
        sheet.writeText(0, column, header.at(column));
    sheet.freeze(1, 3);
    int row = 0;
    ProducerBatch batch(sqlca);
    const ProducerBatch::Outcome outcome = batch.run(only, [&](const ProducerBatch::Rating &rating) {
        ++row;
        int column = 0;
        for (const QString &text : {rating.key.ssn_taxid, rating.key.state_code, rating.key.county_code, rating.status})
            sheet.writeText(row, column++, text);
        for (const FigureColumn &figure : figureColumns) {
            if (rating.chain) {
                const Figure value = figure.value(*rating.chain);
                if (!value.isNull())
                    sheet.writeNumber(row, column, value.toDecimal());
            }
            ++column;
        }
        if (rating.chain)
            sheet.writeDate(row, column, rating.chain->idt_expire);
        sheet.writeText(row, column + 1, rating.notices.join(QLatin1Char(';')));
        return sheet.error().isEmpty();
    });
    switch (outcome) {
    case ProducerBatch::Outcome::NoSuchProducer:
        printCliError(batch.error());
        return 2;
    case ProducerBatch::Outcome::DatabaseFailed:
        printCliError(batch.error());
        return 1;
    case ProducerBatch::Outcome::Done:
    case ProducerBatch::Outcome::Stopped:
        break;
    }
    if (!sheet.finish()) {
        printCliError(sheet.error());
        return exitNotWritten;
    }
    return 0;
}

// Rates the producers and writes their lines. Returns the exit status.
int rateProducers(Connection &sqlca, const std::optional<ProducerBatch::Key> &only, Format format, bool explain)
{
    LineWriter writer(format, explain);
    bool headerWritten = false;
    ProducerBatch batch(sqlca);
    batch.setRecording(explain);
    const ProducerBatch::Outcome outcome = batch.run(only, [&](const ProducerBatch::Rating &rating) {
        if (!headerWritten) {
            writer.writeHeader();
            headerWritten = true;
        }
        writer.writeLine(rating);
        return true;
    });
    switch (outcome) {
    case ProducerBatch::Outcome::NoSuchProducer:
        printCliError(batch.error());
        return 2;
    case ProducerBatch::Outcome::DatabaseFailed:
        writer.finish();
        printCliError(batch.error());
        return 1;
    case ProducerBatch::Outcome::Done:
    case ProducerBatch::Outcome::Stopped:
        break;
    }
    if (!headerWritten)
        writer.writeHeader();
    if (QString reason; !writer.finish(&reason)) {
        printCliError(QStringLiteral("cannot write the output: %1").arg(reason));
        return exitNotWritten;
    }
    return 0;
}

int runRate(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Rates producers as a freshly opened worksheet would and writes one line per producer, in key order:\n"
        "ssn_taxid, state_code, county_code, status (no_rows, missing_rates, few_planted, few_nonloss, rated),\n"
        "the figures of the calculation, expire (YYYY-MM-DD) and notices (conditions that left figures empty).\n"
        "Numbers are exact decimal text (JSON numbers in jsonl); an empty figure is null (an empty CSV field).\n"
        "--explain shows every step of one producer's rating instead: the rows each walk took, the county rows\n"
        "each lookup matched and every figure with its formula; as text, or with --format jsonl as the usual\n"
        "line with the steps under \"steps\" (null for a producer without history rows).\n"
        "--format xlsx --out FILE writes one sheet instead: a row per producer, the key columns frozen,\n"
        "every figure a number cell (the nearest double; the exact digits are in jsonl and csv) shown with\n"
        "its places, every column as wide as its values.\n"
        "\n"
        "Exit status: 0 done; 1 the database failed; 2 a wrong option or a missing producer;\n"
        "3 the output could not be written."));
    parser.addHelpOption();
    CliRatingSession::addProducerOptions(parser, QStringLiteral("Rate every producer."));
    parser.addOption({QStringLiteral("today"), QStringLiteral("Rate as on this day instead of today."),
                      QStringLiteral("YYYY-MM-DD")});
    parser.addOption({QStringLiteral("format"), QStringLiteral("jsonl (the default), csv or xlsx."),
                      QStringLiteral("format"), QStringLiteral("jsonl")});
    parser.addOption({QStringLiteral("explain"),
                      QStringLiteral("Show every step of one producer's rating: as readable text, or with --format "
                                     "jsonl as the usual line with the steps under \"steps\".")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("The XLSX file to write."), QStringLiteral("FILE")});
    CliConnection::addOptions(parser);

    if (!parser.parse(QStringList{QStringLiteral("tuvary-cli rate")} + arguments)) {
        printCliError(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printCommandHelp(parser, QStringLiteral("rate"));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printCliError(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
        return 2;
    }

    std::optional<ProducerBatch::Key> only;
    if (!CliRatingSession::producerChoice(parser, &only))
        return 2;
    const bool explain = parser.isSet(QStringLiteral("explain"));
    if (explain && !only) {
        printCliError(QStringLiteral("--explain shows one producer: name it with --ssn, --state and --county"));
        return 2;
    }

    QDate today;
    if (!CliRatingSession::todayOption(parser, &today))
        return 2;

    const QString formatName = parser.value(QStringLiteral("format"));
    Format format;
    if (explain && !parser.isSet(QStringLiteral("format"))) {
        format = Format::Text;
    } else if (formatName == QLatin1String("jsonl")) {
        format = Format::JsonLines;
    } else if (formatName == QLatin1String("csv") && !explain) {
        format = Format::Csv;
    } else if (formatName == QLatin1String("xlsx") && !explain) {
        format = Format::Xlsx;
    } else if (explain) {
        printCliError(QStringLiteral("--explain writes text, or with --format jsonl JSON, not \"%1\"").arg(formatName));
        return 2;
    } else {
        printCliError(QStringLiteral("--format must be jsonl, csv or xlsx, not \"%1\"").arg(formatName));
        return 2;
    }
    const QString out = parser.value(QStringLiteral("out"));
    if ((format == Format::Xlsx) != !out.isEmpty()) {
        printCliError(QStringLiteral("--format xlsx writes to the file named by --out FILE; the other formats "
                                     "write to standard output"));
        return 2;
    }

    Connection sqlca;
    if (const int status = CliRatingSession::open(parser, sqlca, today))
        return status;
    if (!out.isEmpty() && CliConnection::refuseDatabaseFile(sqlca, out))
        return 2;
    if (format == Format::Xlsx)
        return rateIntoSheet(sqlca, only, out);
    return rateProducers(sqlca, only, format, explain);
}

const CliCommandRegistration registration({"rate", "rate producers from their crop history", runRate});

} // namespace
