/*
 * Keeps one cell's value in a variant and converts it on request. The constructors settle the kind
 * once: null input leaves the variant at its empty first alternative, which is what later reads as
 * null. The conversions test the held alternative and never change it; the numeric ones send text
 * through toDecimal(), so text is parsed in one place. Assignment and comparison both try
 * sharesText() first, to avoid work on strings that share their characters.
 */
#include "data/CellValue.h"

CellValue::CellValue(const QString &text)
{
    // An empty but non-null string passes this test and stays text, distinct from null.
    if (!text.isNull())
        m_value = text;
}

// Takes the string over: a reader's fresh strings need no second reference.
CellValue::CellValue(QString &&text)
{
    if (!text.isNull())
        m_value = std::move(text);
}

CellValue::CellValue(const char *text) : CellValue(text ? QString::fromUtf8(text) : QString()) {}

CellValue::CellValue(const Decimal &value)
{
    if (!value.isNull())
        m_value = value;
}

CellValue::CellValue(std::int32_t value) : m_value(value) {}

CellValue::CellValue(std::optional<std::int32_t> value)
{
    if (value)
        m_value = *value;
}

CellValue::CellValue(double value) : CellValue(Decimal::fromDouble(value)) {}

CellValue::Kind CellValue::kind() const
{
    // The numbers are positions in the variant's type list, so reordering that list means changing
    // these cases too.
    switch (m_value.index()) {
    case 1:
        return Kind::Text;
    case 2:
        return Kind::Decimal;
    case 3:
        return Kind::Integer;
    default:
        return Kind::Null;
    }
}

bool CellValue::sharesText(const CellValue &other) const
{
    const QString *mine = text();
    const QString *theirs = other.text();
    // Text is never a null string, so the same characters are the same value.
    return mine && theirs && mine->constData() == theirs->constData() && mine->size() == theirs->size();
}

CellValue &CellValue::operator=(const CellValue &other)
{
    // Skipping is harmless because both sides already hold equal text; self-assignment of text
    // ends here as well.
    if (!sharesText(other))
        m_value = other.m_value;
    return *this;
}

QString CellValue::toText() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    if (const auto *decimal = std::get_if<Decimal>(&m_value))
        return decimal->toString();
    if (const auto *integer = std::get_if<std::int32_t>(&m_value))
        return QString::number(*integer);
    return {};
}

Decimal CellValue::toDecimal() const
{
    if (const auto *decimal = std::get_if<Decimal>(&m_value))
        return *decimal;
    if (const auto *integer = std::get_if<std::int32_t>(&m_value))
        return Decimal(*integer);
    if (const auto *text = std::get_if<QString>(&m_value))
        return Decimal::fromString(*text); // which trims the text
    return {};
}

std::optional<double> CellValue::toDouble() const
{
    // A double holds every 32-bit integer exactly, so the detour through Decimal is not needed.
    if (const auto *integer = std::get_if<std::int32_t>(&m_value))
        return double(*integer);
    return toDecimal().toDouble();
}

std::optional<std::int32_t> CellValue::toInteger() const
{
    if (const auto *integer = std::get_if<std::int32_t>(&m_value))
        return *integer;
    return toDecimal().toInt32();
}

bool CellValue::sameAs(const CellValue &other) const
{
    // Kinds are never converted to compare: integer 1 and decimal 1 differ.
    if (m_value.index() != other.m_value.index())
        return false;
    if (sharesText(other))
        return true;
    if (const auto *decimal = std::get_if<Decimal>(&m_value))
        return decimal->sameAs(std::get<Decimal>(other.m_value));
    return m_value == other.m_value;
}
