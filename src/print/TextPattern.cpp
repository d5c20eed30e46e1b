/*
 * Puts a value into a display pattern: apply first tries the value as it stands, then without its
 * separators, and lets filled place the characters once their number matches the places.
 */
#include "print/TextPattern.h"

namespace {
const QChar place = QLatin1Char('@');
}

TextPattern::TextPattern(const QString &pattern) : m_pattern(pattern), m_places(pattern.count(place)) {}

QString TextPattern::filled(const QString &characters) const
{
    QString text;
    text.reserve(m_pattern.size());
    qsizetype next = 0;
    // The caller must pass exactly m_places characters, as at() does not tolerate an index past
    // the end.
    for (const QChar c : m_pattern)
        text += c == place ? characters.at(next++) : c;
    return text;
}

QString TextPattern::apply(const QString &value) const
{
    if (value.isEmpty() || m_places == 0)
        return value;
    if (value.size() == m_places)
        return filled(value);
    QString rest;
    for (const QChar c : value) {
        // With "(@@@)@@@-@@@@", the stored "(605)555-1234" has 13 characters for 10 places;
        // dropping the brackets and the hyphen leaves the 10 digits. An '@' in the value is kept,
        // since in the pattern it marks a place and is no literal.
        const bool literal = c != place && m_pattern.contains(c);
        if (!literal && !c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            rest += c;
    }
    return rest.size() == m_places ? filled(rest) : value;
}
