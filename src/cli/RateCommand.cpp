// tuvary-cli rate: rates producers without a worksheet, through the same
// calculation chain, and writes one line per producer.
//
// Numbers are written as exact text: in JSON lines as JSON numbers copied
// verbatim from that text (never through a binary double), in CSV as the bare
// text. Null is JSON null or an empty CSV field. Conditions that left figures
// empty (no planted year, a guarantee of 0, ...) go into the producer's own
// line under "notices", so a large run never floods standard error.

#include "CliCommand.h"
#include "CliConnection.h"

#include "Clock.h"
#include "Connection.h"
#include "Definitions.h"
#include "Globals.h"
#include "HistoryRows.h"
#include "RateLookups.h"
#include "RatingChain.h"
#include "RatingDisplay.h"
#include "SqlValue.h"

#include <QCommandLineParser>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <optional>

namespace {

enum class Format { JsonLines, Csv };

struct ProducerKey
{
    QString ssn_taxid;
    QString state_code;
    QString county_code;
};

using FigureText = std::optional<QString>;

FigureText numberText(const Decimal &value)
{
    return value.isNull() ? FigureText() : FigureText(value.toString());
}

template <typename Whole>
FigureText numberText(std::optional<Whole> value)
{
    return value ? FigureText(QString::number(*value)) : FigureText();
}

// One figure of the output line, named like the figure without its prefix.
struct FigureColumn
{
    const char *key;
    FigureText (*value)(const RatingFigures &figures);
};

const FigureColumn figureColumns[] = {
    {"curr_plt_cnt", [](const RatingFigures &f) { return numberText(f.ii_curr_plt_cnt); }},
    {"totyld_curr", [](const RatingFigures &f) { return numberText(f.ii_totyld_curr); }},
    {"prev_plt_cnt", [](const RatingFigures &f) { return numberText(f.ii_prev_plt_cnt); }},
    {"totyld_prev", [](const RatingFigures &f) { return numberText(f.ii_totyld_prev); }},
    {"liab_cnt_curr", [](const RatingFigures &f) { return numberText(f.ii_liab_cnt_curr); }},
    {"totlcr_curr", [](const RatingFigures &f) { return numberText(f.id_totlcr_curr); }},
    {"aph_curr", [](const RatingFigures &f) { return numberText(f.ii_aph_curr); }},
    {"aph_prev", [](const RatingFigures &f) { return numberText(f.ii_aph_prev); }},
    {"guarantee_curr", [](const RatingFigures &f) { return numberText(f.ii_guarantee_curr); }},
    {"corn_silage_tonscurr", [](const RatingFigures &f) { return numberText(f.id_corn_silage_tonscurr); }},
    {"slcr_curr", [](const RatingFigures &f) { return numberText(f.id_slcr_curr); }},
    {"curr_silage_r05", [](const RatingFigures &f) { return numberText(f.id_curr_silage_r05); }},
    {"prev_silage_r05", [](const RatingFigures &f) { return numberText(f.id_prev_silage_r05); }},
    {"silage_92_rate", [](const RatingFigures &f) { return numberText(f.id_silage_92_rate); }},
    {"t_yield", [](const RatingFigures &f) { return numberText(f.id_t_yield); }},
    {"aph_grain_92_ratecurr", [](const RatingFigures &f) { return numberText(f.id_aph_grain_92_ratecurr); }},
    {"aph_grain_92_rateprev", [](const RatingFigures &f) { return numberText(f.id_aph_grain_92_rateprev); }},
    {"curr_nisilage_rate", [](const RatingFigures &f) { return numberText(f.id_curr_nisilage_rate); }},
    {"bushel_loss_formulacurr", [](const RatingFigures &f) { return numberText(f.id_bushel_loss_formulacurr); }},
    {"comparison_formulacurr", [](const RatingFigures &f) { return numberText(f.id_comparison_formulacurr); }},
    {"nonloss_yrs", [](const RatingFigures &f) { return numberText(f.ii_nonloss_yrs); }},
    {"yield", [](const RatingFigures &f) { return numberText(f.ii_yield); }},
    {"cupcap_curr", [](const RatingFigures &f) { return numberText(f.id_cupcap_curr); }},
    {"max_increase", [](const RatingFigures &f) { return numberText(f.id_max_increase); }},
};

QString statusText(RatingDisplay::Outcome outcome)
{
    switch (outcome) {
    case RatingDisplay::Outcome::MissingRates:
        return QStringLiteral("missing_rates");
    case RatingDisplay::Outcome::FewPlantedYears:
        return QStringLiteral("few_planted");
    case RatingDisplay::Outcome::FewNonlossYears:
        return QStringLiteral("few_nonloss");
    case RatingDisplay::Outcome::Rated:
        return QStringLiteral("rated");
    }
    return {};
}

// One producer's result; `figures` is null for a producer without history rows.
struct ProducerResult
{
    const ProducerKey &key;
    QString status;
    const RatingFigures *figures;
    // Codes of the conditions met, in the order met.
    const QStringList &notices;
};

void appendJsonString(QByteArray &line, const QString &text)
{
    line += '"';
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            line += "\\u00";
            line += "0123456789abcdef"[(c >> 4) & 0xf];
            line += "0123456789abcdef"[c & 0xf];
        } else {
            line += c;
        }
    }
    line += '"';
}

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
    explicit LineWriter(Format format) : m_format(format) { m_line.reserve(2048); }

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

    void writeLine(const ProducerResult &result)
    {
        if (m_format == Format::Csv)
            buildCsv(result);
        else
            buildJson(result);
        flushLine();
    }

    bool finish() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

private:
    static FigureText expireOf(const ProducerResult &result)
    {
        return result.figures && result.figures->idt_expire.isValid()
                   ? FigureText(result.figures->idt_expire.toString(Qt::ISODate))
                   : FigureText();
    }

    void appendJsonTextOrNull(const QString &text)
    {
        if (text.isNull())
            m_line += "null";
        else
            appendJsonString(m_line, text);
    }

    void buildJson(const ProducerResult &result)
    {
        m_line = "{\"ssn_taxid\":";
        appendJsonTextOrNull(result.key.ssn_taxid);
        m_line += ",\"state_code\":";
        appendJsonTextOrNull(result.key.state_code);
        m_line += ",\"county_code\":";
        appendJsonTextOrNull(result.key.county_code);
        m_line += ",\"status\":";
        appendJsonString(m_line, result.status);
        for (const FigureColumn &column : figureColumns) {
            m_line += ",\"";
            m_line += column.key;
            m_line += "\":";
            const FigureText value = result.figures ? column.value(*result.figures) : FigureText();
            if (value)
                m_line += value->toLatin1();
            else
                m_line += "null";
        }
        m_line += ",\"expire\":";
        appendJsonTextOrNull(expireOf(result).value_or(QString()));
        m_line += ",\"notices\":[";
        for (qsizetype i = 0; i < result.notices.size(); ++i) {
            if (i > 0)
                m_line += ',';
            appendJsonString(m_line, result.notices.at(i));
        }
        m_line += "]}";
    }

    void buildCsv(const ProducerResult &result)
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
            if (result.figures) {
                if (const FigureText value = column.value(*result.figures))
                    m_line += value->toLatin1();
            }
        }
        m_line += ',';
        m_line += expireOf(result).value_or(QString()).toLatin1();
        m_line += ',';
        appendCsvField(m_line, result.notices.join(QLatin1Char(';')));
    }

    void flushLine()
    {
        m_line += '\n';
        std::fwrite(m_line.constData(), 1, std::size_t(m_line.size()), stdout);
    }

    Format m_format;
    QByteArray m_line;
};

// The producers in key order: all, or the one named.
const char producersSql[] = "SELECT ssn_taxid, state_code, county_code FROM producer_info %1"
                            " ORDER BY ssn_taxid, state_code, county_code";
// One producer's history rows in ascending year order, as a worksheet
// retrieves them.
const char historySql[] = "SELECT year, liability, indemnity, acres_plt, yield FROM farm_info"
                          " WHERE ssn_taxid = ? AND stat_code = ? AND county_code = ? ORDER BY year";
constexpr int historyColumnCount = 5;
const char *const historyColumns[historyColumnCount] = {"year", "liability", "indemnity", "acres_plt", "yield"};

// The producer keys, read while the history and the lookups are queried on the
// same connection. SQLite streams them from one statement. The PostgreSQL
// driver would lose a streamed result as soon as another statement runs, so
// there the keys are read through a cursor in batches that are fetched whole.
class ProducerKeys
{
public:
    explicit ProducerKeys(Connection &sqlca) : m_sqlca(sqlca), m_query(sqlca.database()) {}

    bool open(const std::optional<ProducerKey> &only)
    {
        const QString sql = QString::fromLatin1(producersSql)
                                .arg(only ? QStringLiteral("WHERE ssn_taxid = ? AND state_code = ? AND county_code = ?")
                                          : QString());
        if (m_sqlca.engine() == Connection::Engine::PostgreSQL && !only) {
            m_batched = true;
            QSqlQuery declare(m_sqlca.database());
            if (!declare.exec(QStringLiteral("DECLARE tuvary_rate_producers NO SCROLL CURSOR FOR ") + sql)) {
                m_error = databaseErrorLine(declare.lastError());
                return false;
            }
            return fetchBatch();
        }
        m_query.setForwardOnly(m_sqlca.engine() == Connection::Engine::SQLite);
        if (!m_query.prepare(sql)) {
            m_error = databaseErrorLine(m_query.lastError());
            return false;
        }
        if (only) {
            m_query.addBindValue(only->ssn_taxid);
            m_query.addBindValue(only->state_code);
            m_query.addBindValue(only->county_code);
        }
        if (!m_query.exec()) {
            m_error = databaseErrorLine(m_query.lastError());
            return false;
        }
        return true;
    }

    // The next producer; nullopt at the end or on an error (see error()).
    std::optional<ProducerKey> next()
    {
        if (!m_query.next()) {
            if (m_query.lastError().isValid()) {
                m_error = databaseErrorLine(m_query.lastError());
                return std::nullopt;
            }
            if (!m_batched || m_batchSize == 0 || !fetchBatch() || !m_query.next())
                return std::nullopt;
        }
        return ProducerKey{m_query.value(0).toString(), m_query.value(1).toString(), m_query.value(2).toString()};
    }

    QString error() const { return m_error; }

private:
    bool fetchBatch()
    {
        if (!m_query.exec(QStringLiteral("FETCH FORWARD 2000 FROM tuvary_rate_producers"))) {
            m_error = databaseErrorLine(m_query.lastError());
            return false;
        }
        m_batchSize = m_query.size();
        return true;
    }

    Connection &m_sqlca;
    QSqlQuery m_query;
    bool m_batched = false;
    int m_batchSize = 0;
    QString m_error;
};

// One prepared statement that reads each producer's history rows in turn.
// Values are read as the worksheet's history grid reads them: to the
// column's places, and a stored value that is not a number as empty.
class HistoryQuery
{
public:
    explicit HistoryQuery(Connection &sqlca) : m_query(sqlca.database())
    {
        m_query.setForwardOnly(sqlca.engine() == Connection::Engine::SQLite);
        m_query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        m_prepared = m_query.prepare(QString::fromLatin1(historySql));
        const auto definition = Definitions::d_farm_info();
        for (int i = 0; i < historyColumnCount; ++i) {
            const DataViewColumn *column = definition->column(QString::fromLatin1(historyColumns[i]));
            m_places[i] = column ? column->places : 0;
        }
    }

    // Replaces `rows` by the producer's rows and `notices` by one entry for
    // each stored value that is not a number
    // ("not_a_number:farm_info:YEAR:COLUMN"); false (see error()) when the
    // statement failed.
    bool read(const ProducerKey &key, HistoryRows &rows, QStringList &notices)
    {
        rows.clear();
        notices.clear();
        if (!m_prepared)
            return false;
        m_query.bindValue(0, key.ssn_taxid);
        m_query.bindValue(1, key.state_code);
        m_query.bindValue(2, key.county_code);
        if (!m_query.exec())
            return false;
        std::optional<double> values[historyColumnCount];
        while (m_query.next()) {
            for (int i = 0; i < historyColumnCount; ++i) {
                const QVariant stored = m_query.value(i);
                values[i] = SqlValue::toDecimal(stored, m_places[i]).toDouble();
                if (!stored.isNull() && !values[i])
                    notices << QStringLiteral("not_a_number:farm_info:%1:%2")
                                   .arg(m_query.value(0).toString(), QLatin1String(historyColumns[i]));
            }
            rows.append({values[0], values[1], values[2], values[3], values[4]});
        }
        return !m_query.lastError().isValid();
    }

    QString error() const { return databaseErrorLine(m_query.lastError()); }

private:
    QSqlQuery m_query;
    bool m_prepared = false;
    int m_places[historyColumnCount] = {};
};

// Rates the producers and writes their lines. Returns the exit status.
int rateProducers(Connection &sqlca, const std::optional<ProducerKey> &only, Format format)
{
    ProducerKeys producers(sqlca);
    if (!producers.open(only)) {
        printCliError(QStringLiteral("cannot read the producers. ") + producers.error());
        return 1;
    }
    std::optional<ProducerKey> key = producers.next();
    if (!key && !producers.error().isEmpty()) {
        printCliError(QStringLiteral("cannot read the producers. ") + producers.error());
        return 1;
    }
    if (only && !key) {
        printCliError(QStringLiteral("no producer with ssn_taxid \"%1\", state code \"%2\" and county code \"%3\"")
                          .arg(only->ssn_taxid, only->state_code, only->county_code));
        return 2;
    }

    LineWriter writer(format);
    writer.writeHeader();
    HistoryQuery history(sqlca);
    // The run writes nothing, so every producer is rated against the county
    // rates as first read.
    RateLookups lookups(sqlca);
    lookups.setRemembersAnswers(true);
    HistoryRows rows;
    QStringList storedValueNotices;
    for (; key; key = producers.next()) {
        if (!history.read(*key, rows, storedValueNotices)) {
            printCliError(QStringLiteral("cannot read the crop history. ") + history.error());
            return 1;
        }
        // A fresh chain per producer, as a freshly opened worksheet.
        RatingChain chain(rows, lookups);
        chain.is_state_cd = key->state_code;
        chain.is_county_cd = key->county_code;
        chain.setNoticesShown(false);
        const bool calculated = chain.recalc();
        // The rates of a failed lookup would read as missing county rates.
        if (lookups.failures() > 0) {
            printCliError(QStringLiteral("a county rate lookup failed. ")
                          + databaseErrorLine(lookups.firstFailureCode(), lookups.firstFailureText()));
            return 1;
        }
        QStringList notices = storedValueNotices;
        for (RatingNotice notice : chain.notices())
            notices << ratingNoticeCode(notice);
        if (calculated) {
            const auto decision = RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit);
            if (decision.missingFigure)
                notices << ratingNoticeCode(*decision.missingFigure);
            writer.writeLine({*key, statusText(decision.outcome), &chain, notices});
        } else {
            writer.writeLine({*key, QStringLiteral("no_rows"), nullptr, notices});
        }
    }
    if (!producers.error().isEmpty()) {
        printCliError(QStringLiteral("cannot read the producers. ") + producers.error());
        return 1;
    }
    if (!writer.finish()) {
        printCliError(QStringLiteral("cannot write the output"));
        return 1;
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
        "\n"
        "Exit status: 0 done; 1 the database failed or the output could not be written;\n"
        "2 a wrong option or a missing producer."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("all"), QStringLiteral("Rate every producer.")});
    parser.addOption({QStringLiteral("ssn"), QStringLiteral("The producer's ssn_taxid."), QStringLiteral("ssn")});
    parser.addOption({QStringLiteral("state"), QStringLiteral("The producer's state code."), QStringLiteral("code")});
    parser.addOption(
        {QStringLiteral("county"), QStringLiteral("The producer's county code."), QStringLiteral("code")});
    parser.addOption({QStringLiteral("today"), QStringLiteral("Rate as on this day instead of today."),
                      QStringLiteral("YYYY-MM-DD")});
    parser.addOption({QStringLiteral("format"), QStringLiteral("jsonl (the default) or csv."),
                      QStringLiteral("format"), QStringLiteral("jsonl")});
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

    const bool all = parser.isSet(QStringLiteral("all"));
    const bool ssn = parser.isSet(QStringLiteral("ssn"));
    const bool state = parser.isSet(QStringLiteral("state"));
    const bool county = parser.isSet(QStringLiteral("county"));
    std::optional<ProducerKey> only;
    if (all && (ssn || state || county)) {
        printCliError(QStringLiteral("--all cannot be combined with --ssn, --state or --county"));
        return 2;
    }
    if (!all) {
        if (!ssn || !state || !county) {
            printCliError(QStringLiteral("name the producer with all of --ssn, --state and --county, or use --all"));
            return 2;
        }
        only = ProducerKey{parser.value(QStringLiteral("ssn")), parser.value(QStringLiteral("state")),
                           parser.value(QStringLiteral("county"))};
    }

    QDate today;
    if (parser.isSet(QStringLiteral("today"))) {
        const QString text = parser.value(QStringLiteral("today"));
        today = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // A crop year is a calendar year from 1900 to 9999.
        if (!today.isValid() || today.year() < 1900 || today.year() > 9999) {
            printCliError(
                QStringLiteral("--today needs a date as YYYY-MM-DD in the years 1900 to 9999, not \"%1\"").arg(text));
            return 2;
        }
    }

    const QString formatName = parser.value(QStringLiteral("format"));
    Format format;
    if (formatName == QLatin1String("jsonl")) {
        format = Format::JsonLines;
    } else if (formatName == QLatin1String("csv")) {
        format = Format::Csv;
    } else {
        printCliError(QStringLiteral("--format must be jsonl or csv, not \"%1\"").arg(formatName));
        return 2;
    }

    Connection sqlca;
    // Rating only reads: a read-only database, or one on a read-only share, is rated as it is.
    sqlca.setAccess(Connection::Access::ReadOnly);
    if (!CliConnection::connect(parser, sqlca))
        return 1;
    if (today.isValid())
        Clock::setToday(today);
    if (!f_yr_calcs(sqlca)) {
        printCliError(QStringLiteral("cannot read the rate years. ")
                      + databaseErrorLine(sqlca.dbErrorCode(), sqlca.dbErrorText()));
        return 1;
    }
    return rateProducers(sqlca, only, format);
}

const CliCommandRegistration registration({"rate", "rate producers from their crop history", runRate});

} // namespace
