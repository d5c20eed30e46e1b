/*
 * Parses a format string once, in the constructor, into as many as three sections, and renders
 * values through them. apply() picks the section from the value rounded to the positive section's
 * places, then passes a magnitude to render(), which builds the text. render() never writes a
 * sign: that comes from the section's own literals or from apply().
 */
#include "core/DisplayFormat.h"

#include <QStringList>

DisplayFormat::DisplayFormat(const QString &format) : m_format(format)
{
    const QString trimmed = format.trimmed();
    m_general = trimmed.isEmpty() || trimmed.compare(QLatin1String("[general]"), Qt::CaseInsensitive) == 0;
    if (m_general)
        return;
    // Empty parts are kept, so "0.00;" does have a negative section, though an empty one. Sections
    // after the third are ignored.
    const QStringList sections = format.split(QLatin1Char(';'));
    m_positive = parseSection(sections.value(0));
    m_hasNegative = sections.size() > 1;
    if (m_hasNegative)
        m_negative = parseSection(sections.at(1));
    m_hasZero = sections.size() > 2;
    if (m_hasZero)
        m_zero = parseSection(sections.at(2));
}

DisplayFormat::Section DisplayFormat::parseSection(const QString &text)
{
    Section section;
    int at = 0;
    // Leading colours such as [RED].
    while (at < text.size() && text.at(at) == QLatin1Char('[')) {
        // Any closed bracket tag is skipped, but only red has an effect; an unclosed bracket ends
        // the loop and is left to the literal text.
        const int close = text.indexOf(QLatin1Char(']'), at);
        if (close < 0)
            break;
        if (text.mid(at + 1, close - at - 1).compare(QLatin1String("red"), Qt::CaseInsensitive) == 0)
            section.red = true;
        at = close + 1;
    }
    const auto isPatternChar = [](QChar c) {
        return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    // The first run of pattern characters is the pattern, so a prefix cannot contain one, and a
    // later run stays in the suffix. "$#,##0.00" gives the prefix "$", grouping, one minimum
    // integer digit and two places.
    int patternStart = at;
    while (patternStart < text.size() && !isPatternChar(text.at(patternStart)))
        ++patternStart;
    int patternEnd = patternStart;
    while (patternEnd < text.size() && isPatternChar(text.at(patternEnd)))
        ++patternEnd;
    section.prefix = text.mid(at, patternStart - at);
    section.suffix = text.mid(patternEnd);

    const QString pattern = text.mid(patternStart, patternEnd - patternStart);
    const int point = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1);
    section.grouping = integerPart.contains(QLatin1Char(','));
    section.minimumIntegerDigits = int(integerPart.count(QLatin1Char('0')));
    section.places = int(fractionPart.count(QLatin1Char('0')) + fractionPart.count(QLatin1Char('#')));
    return section;
}

QString DisplayFormat::render(const Section &section, const Decimal &magnitude)
{
    const QString digits = magnitude.rounded(section.places).toString();
    const int point = digits.indexOf(QLatin1Char('.'));
    QString integerDigits = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);

    // "#" drops a lone leading zero; "0" keeps at least that many digits.
    if (integerDigits == QLatin1String("0") && section.minimumIntegerDigits == 0)
        integerDigits.clear();
    // Padding comes before grouping so that the added zeros are grouped too: 5 under "0,000"
    // becomes 0005, then 0,005.
    while (integerDigits.size() < section.minimumIntegerDigits)
        integerDigits.prepend(QLatin1Char('0'));
    if (section.grouping) {
        // Working from the right keeps the remaining positions valid: 1234567 takes commas at 4,
        // then at 1. Stopping above 0 spares 123 a leading comma.
        for (int at = int(integerDigits.size()) - 3; at > 0; at -= 3)
            integerDigits.insert(at, QLatin1Char(','));
    }
    QString text = section.prefix + integerDigits;
    if (section.places > 0)
        text += QLatin1Char('.') + fraction;
    return text + section.suffix;
}

FormattedText DisplayFormat::apply(const Decimal &value) const
{
    if (value.isNull())
        return {};
    if (m_general)
        return {value.toString(), false};
    // The section follows the value as shown: what rounds to zero is no longer negative.
    const Decimal shown = value.rounded(m_positive.places);
    if (m_hasZero && shown.isZero())
        return {render(m_zero, shown), m_zero.red};
    if (shown.isNegative() && !shown.isZero()) {
        if (m_hasNegative) {
            // The unrounded value is passed on, so this section rounds once, to its own places:
            // under "0;(0.0)", -1.26 is judged as -1 but shows as (1.3).
            const Decimal magnitude = -value;
            return {render(m_negative, magnitude), m_negative.red};
        }
        // The minus goes before the prefix: -5 under "$0.00" shows as -$5.00.
        return {QLatin1Char('-') + render(m_positive, -value), m_positive.red};
    }
    const Decimal magnitude = value.isNegative() ? -value : value;
    return {render(m_positive, magnitude), m_positive.red};
}

