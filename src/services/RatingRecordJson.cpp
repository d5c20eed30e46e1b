/*
 * Serializes one recorded recalculation by appending text to a single QByteArray, in output order,
 * without building a JSON tree. A JsonObject on the stack writes its opening brace when
 * constructed and its closing brace when destroyed, so the C++ scopes here decide how the output
 * nests. The writers share that one buffer: a nested object must have ended before its parent
 * writes another key. Arrays are written by hand, with their commas placed by index.
 */
#include "services/RatingRecordJson.h"

#include "services/JsonText.h"
#include "rating/RatingRecord.h"

#include <optional>

namespace {

// Borrows the buffer, which must outlive it. While a nested JsonObject is alive, nothing may be
// written through the outer one, or the outer key would land inside the inner braces.
class JsonObject
{
public:
    explicit JsonObject(QByteArray &out) : m_out(out) { m_out += '{'; }
    ~JsonObject() { m_out += '}'; }

    // Leaves the buffer just after the colon, so the caller must append exactly one value before
    // the next key. The first call for "a" writes "a": and a second for "b" writes ,"b": with the
    // separating comma in front.
    QByteArray &key(const char *name)
    {
        if (!m_first)
            m_out += ',';
        m_first = false;
        m_out += '"';
        m_out += name;
        m_out += "\":";
        return m_out;
    }

    void string(const char *name, const QString &text)
    {
        // Only a null QString becomes null here; an empty but non-null one is still written as a
        // string.
        QByteArray &out = key(name);
        if (text.isNull())
            out += "null";
        else
            appendJsonString(out, text);
    }

    // Exact decimal text as a JSON number.
    void number(const char *name, const QString &text)
    {
        QByteArray &out = key(name);
        // The text goes out unquoted and unchecked, so it must already be a valid JSON number.
        // Copying it keeps every digit: "12.50" stays 12.50, with no round trip through a double.
        // Empty text, null or not, becomes null.
        out += text.isEmpty() ? QByteArray("null") : text.toLatin1();
    }

    void number(const char *name, const Decimal &value) { number(name, value.isNull() ? QString() : value.toString()); }
    void number(const char *name, std::optional<double> value)
    {
        // Going through Decimal gives doubles the same text form as the exact figures; a missing
        // value passes on as empty text and so becomes null.
        number(name, value ? Decimal::fromDouble(*value).toString() : QString());
    }
    // The type is deduced from the optional, which a plain int or long does not allow; that is why
    // callers wrap such values in std::optional themselves.
    template <typename Whole>
    void whole(const char *name, std::optional<Whole> value)
    {
        number(name, value ? QString::number(*value) : QString());
    }

    void boolean(const char *name, bool value) { key(name) += value ? "true" : "false"; }

private:
    QByteArray &m_out;
    bool m_first = true;
};

// An invalid date returns a null string, which string() then writes as null rather than as quoted
// text.
QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

void appendWalk(QByteArray &out, const RatingRecord::Walk &walk)
{
    out += '[';
    for (qsizetype i = 0; i < walk.rows.size(); ++i) {
        if (i > 0)
            out += ',';
        const RatingRecord::WalkRow &row = walk.rows.at(i);
        // Lives for one pass of the loop, so its closing brace is written before the next row's
        // comma or the final bracket.
        JsonObject object(out);
        object.whole("row", std::optional<long>(row.row));
        object.number("year", row.year);
        object.number("acres_plt", row.acres_plt);
        object.number("yield", row.yield);
        object.whole("whole_yield", row.wholeYield);
        object.number("liability", row.liability);
        object.number("indemnity", row.indemnity);
        object.number("loss_cost_ratio", row.lossCostRatio);
        object.boolean("counted", row.counted);
        object.string("reason", row.reason);
    }
    out += ']';
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added outcome. The return after it serves only a value outside those listed.
const char *outcomeCode(RateMatch::Outcome outcome)
{
    switch (outcome) {
    case RateMatch::Outcome::NotAsked:
        return "not_asked";
    case RateMatch::Outcome::NoRow:
        return "no_row";
    case RateMatch::Outcome::Found:
        return "found";
    case RateMatch::Outcome::Failed:
        return "failed";
    }
    return "";
}

void appendLookup(QByteArray &out, const RatingRecord::Lookup &lookup)
{
    JsonObject object(out);
    object.whole("number", std::optional<int>(lookup.number));
    object.string("figure", lookup.figure);
    object.string("sought_for", lookup.soughtFor);
    object.string("source", lookup.source);
    {
        // The surrounding braces end this object before "outcome" is written. Without them it
        // would stay open to the end of the function, and the lookup's remaining keys would fall
        // inside "conditions".
        JsonObject conditions(object.key("conditions"));
        for (const RatingRecord::Condition &condition : lookup.conditions)
            conditions.string(condition.name.toUtf8().constData(), condition.value);
    }
    const RateMatch &match = lookup.match;
    object.string("outcome", QLatin1String(outcomeCode(match.outcome)));
    if (match.outcome == RateMatch::Outcome::Found) {
        {
            JsonObject row(object.key("row"));
            for (const auto &[column, value] : match.key)
                row.string(column.toUtf8().constData(), value);
        }
        object.number("low_aph", match.low_aph);
        object.number("high_aph", match.high_aph);
        object.number("value", match.value);
    } else {
        // "row" and "value" are present whatever the outcome, here as null, while "low_aph" and
        // "high_aph" appear only for a found row.
        object.key("row") += "null";
        object.number("value", QString());
    }
    object.string("failure", match.failure);
}

} // namespace

QByteArray ratingRecordJson(const RatingRecord &record)
{
    QByteArray out;
    {
        // The enclosing block must close before the return: the last brace comes from this
        // object's destructor, and a result taken earlier could lack it.
        JsonObject object(out);
        object.string("producer_name", record.producerName);
        object.string("ssn_taxid", record.ssn_taxid);
        object.string("state", record.state);
        object.string("county", record.county);
        object.string("today", dateText(record.today));
        object.whole("gl_min_db_year", record.gl_min_db_year);
        object.whole("gl_max_db_year", record.gl_max_db_year);
        object.string("gd_sales_closing", dateText(record.gd_sales_closing));
        object.whole("row_count", std::optional<long>(record.rowCount));

        // This reference and the later ones, "lookups" and "figures", are all the same buffer as
        // out; the names only show which part is being written.
        QByteArray &walks = object.key("walks");
        walks += "{\"planted\":";
        appendWalk(walks, record.plantedWalk);
        walks += ",\"planted_up_to_oldest_rate_year\":";
        appendWalk(walks, record.plantedUpToOldestWalk);
        walks += ",\"insured\":";
        appendWalk(walks, record.insuredWalk);
        walks += '}';

        QByteArray &lookups = object.key("lookups");
        lookups += '[';
        for (qsizetype i = 0; i < record.lookups.size(); ++i) {
            if (i > 0)
                lookups += ',';
            appendLookup(lookups, record.lookups.at(i));
        }
        lookups += ']';

        QByteArray &figures = object.key("figures");
        figures += '[';
        for (qsizetype i = 0; i < record.figures.size(); ++i) {
            if (i > 0)
                figures += ',';
            const RatingRecord::Figure &figure = record.figures.at(i);
            JsonObject item(figures);
            item.string("step", figure.step);
            item.string("name", figure.name);
            item.string("formula", figure.formula);
            // The expiration date is the one figure that is no number.
            const QString value = figure.value.value_or(QString());
            // A missing value was turned into a null string above and reaches number(), which
            // writes null. Text that Decimal::fromString cannot turn into a value is quoted, so
            // "2031-05-01" goes out as a string and "0.125" as a bare number.
            if (!value.isEmpty() && Decimal::fromString(value).isNull())
                item.string("value", value);
            else
                item.number("value", value);
        }
        figures += ']';

        if (record.display) {
            // Ends with this branch, before the outer object closes. Its optional texts fall back
            // to a null QString, so their keys stay in the output with null as the value.
            JsonObject display(object.key("display"));
            display.whole("branch", std::optional<int>(record.display->branch));
            display.string("reason", record.display->reason);
            {
                QByteArray &names = display.key("figures");
                names += '[';
                for (qsizetype i = 0; i < record.display->figures.size(); ++i) {
                    if (i > 0)
                        names += ',';
                    appendJsonString(names, record.display->figures.at(i));
                }
                names += ']';
            }
            display.string("suggested_rate", record.display->suggested_rate);
            display.string("t_yield_t", record.display->t_yield_t.value_or(QString()));
            display.string("aph_t", record.display->aph_t.value_or(QString()));
        } else {
            object.key("display") += "null";
        }
    }
    return out;
}
