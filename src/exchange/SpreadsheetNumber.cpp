/*
 * Counts commas, points and group separators in one pass, then either refuses the text or returns
 * it with a decimal point. It does not check that the text is a number: "abc" passes unchanged and
 * is left to the column's own check.
 */
#include "exchange/SpreadsheetNumber.h"

#include "core/Characters.h"

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Characters that some settings put between groups of three digits.
bool isGroupSeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QLatin1Char('\'')
           || c == QChar(0x2019);
}

} // namespace

namespace SpreadsheetNumber {

Reading read(const QString &typed, bool decimalComma)
{
    // One pass over the text: most numbers hold no comma and at most one point.
    qsizetype commas = 0;
    qsizetype points = 0;
    bool groups = false;
    for (qsizetype at = 0; at < typed.size(); ++at) {
        const QChar c = typed.at(at);
        if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char('.'))
            ++points;
        else if (at > 0 && at + 1 < typed.size() && isGroupSeparator(c))
            groups = groups || (isDigit(typed.at(at - 1)) && isDigit(typed.at(at + 1)));
    }
    // Refuses "1 234", "1.234.567" and "1.234,56" in either kind of file, and "1,234,567" where
    // the comma is the decimal point.
    if (groups || points > 1 || (commas > 0 && points > 0) || (decimalComma && commas > 1))
        return {{},
                QStringLiteral("a number is taken without thousands separators; \"%1\" has one")
                    .arg(Characters::shownValue(typed))};
    if (commas == 0)
        return {typed, {}};
    if (!decimalComma)
        return {{},
                QStringLiteral("a comma is the decimal point only in a file separated by semicolons, and thousands "
                               "separators are not taken; write \"%1\" with a decimal point")
                    .arg(Characters::shownValue(typed))};
    // Exactly one comma and no point are left here, so "1234,56" becomes "1234.56".
    QString text = typed;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return {text, {}};
}

} // namespace SpreadsheetNumber
