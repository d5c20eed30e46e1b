/*
 * Converts between typed text, bare digits and the masked form of a pattern. fromInput() collects
 * and counts the digits, then has masked() lay them out, so accepted input gets the same form
 * however its literals were typed.
 */
#include "core/EditMask.h"

namespace {
const QChar digitPlace = QLatin1Char('#');
}

EditMask::EditMask(const QString &pattern) : m_pattern(pattern), m_digitCount(int(pattern.count(digitPlace))) {}

EditMask::Result EditMask::fromInput(const QString &typed) const
{
    QString found;
    for (const QChar c : typed) {
        // Only ASCII digits count; isDigit() alone would also accept those of other scripts.
        // Literals may stand anywhere, but a typed '#' is refused although the pattern contains
        // it.
        if (c.isDigit() && c.unicode() < 128)
            found += c;
        else if (!c.isSpace() && !(m_pattern.contains(c) && c != digitPlace))
            return {false, {},
                    QStringLiteral("\"%1\" is not a number for the pattern %2: only digits can be typed.")
                        .arg(typed, m_pattern)};
    }
    // Tested before the count, which would otherwise refuse blank input as having 0 digits.
    if (found.isEmpty())
        return {true, {}, {}};
    if (found.size() != m_digitCount)
        return {false, {},
                QStringLiteral("\"%1\" has %2 digits; the pattern %3 needs %4.")
                    .arg(typed)
                    .arg(found.size())
                    .arg(m_pattern)
                    .arg(m_digitCount)};
    return {true, masked(found), {}};
}

QString EditMask::masked(const QString &digits) const
{
    QString text;
    text.reserve(m_pattern.size());
    int next = 0;
    for (const QChar c : m_pattern) {
        // Only a '#' uses up a digit, and digits beyond the last place are dropped.
        if (c == digitPlace)
            text += next < digits.size() ? digits.at(next++) : QLatin1Char(' ');
        else
            text += c;
    }
    return text;
}

QString EditMask::digits(const QString &value) const
{
    QString found;
    for (const QChar c : value) {
        if (c.isDigit() && c.unicode() < 128)
            found += c;
    }
    return found;
}
