#include "reference/RateValueConverter.h"

#include "data/ValueConversion.h"

namespace {

// A file of ever new values gains nothing from remembering them all.
const qsizetype knownLimit = 65536;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits as the column stores them already: no sign, no leading zero before
// the point (bar a lone one), and exactly `places` digits after it, with room
// for the whole digits. Rounding such a number to its places changes neither
// its value nor its text, so it needs no Decimal.
bool isStoredDecimalText(const QString &text, int places, int width)
{
    const qsizetype size = text.size();
    const qsizetype whole = places > 0 ? size - places - 1 : size;
    if (whole < 1 || (width > 0 && whole > width - places))
        return false;
    if (places > 0 && text.at(whole) != QLatin1Char('.'))
        return false;
    if (text.at(0) == QLatin1Char('0') && whole > 1)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (i != whole && !isDigit(text.at(i)))
            return false;
    }
    return true;
}

// A year in plain digits without a leading zero, as its integer.
std::optional<std::int32_t> plainYear(const QString &text)
{
    const qsizetype size = text.size();
    if (size < 1 || size > 9 || text.at(0) == QLatin1Char('0'))
        return std::nullopt;
    std::int32_t year = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!isDigit(text.at(i)))
            return std::nullopt;
        year = year * 10 + (text.at(i).unicode() - '0');
    }
    return year;
}

} // namespace

RateValueConverter::RateValueConverter(const DataViewDefinition &definition)
    : m_definition(definition), m_known(size_t(definition.columns.size()))
{
}

std::optional<QString> RateValueConverter::convert(int column, CellValue &&value, CellValue *stored)
{
    const DataViewColumn &type = m_definition.columns.at(column);
    const QString *typed = value.text();
    if (typed && type.type == DataViewColumn::Type::Text && (type.width <= 0 || typed->size() <= type.width)) {
        *stored = std::move(value);
        return {};
    }
    // Text only has its width checked: nothing to remember.
    if (!typed || type.type == DataViewColumn::Type::Text)
        return ValueConversion::stored(m_definition, type, value, stored);
    if (type.type == DataViewColumn::Type::Decimal && isStoredDecimalText(*typed, type.places, type.width)) {
        *stored = std::move(value);
        return {};
    }
    if (type.type == DataViewColumn::Type::Year) {
        if (const std::optional<std::int32_t> year = plainYear(*typed)) {
            *stored = *year;
            return {};
        }
    }
    const QString text = *typed;
    Known &known = m_known[size_t(column)];
    // Sorted files repeat a column's value on row after row.
    if (text == known.lastText) {
        *stored = known.lastStored;
        return {};
    }
    const auto found = known.values.constFind(text);
    if (found != known.values.constEnd()) {
        *stored = *found;
        known.lastText = text;
        known.lastStored = *found;
        return {};
    }
    if (std::optional<QString> refusal = ValueConversion::stored(m_definition, type, value, stored))
        return refusal;
    if (stored->kind() == CellValue::Kind::Decimal)
        *stored = stored->toText();
    if (known.values.size() >= knownLimit)
        known.values.clear();
    known.values.insert(text, *stored);
    known.lastText = text;
    known.lastStored = *stored;
    return {};
}
