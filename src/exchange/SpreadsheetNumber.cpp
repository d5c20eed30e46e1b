#include "SpreadsheetNumber.h"

#include "Characters.h"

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

// Whether a separator stands between two digits.
bool hasDigitGroups(const QString &text)
{
    for (qsizetype at = 1; at + 1 < text.size(); ++at) {
        if (isGroupSeparator(text.at(at)) && isDigit(text.at(at - 1)) && isDigit(text.at(at + 1)))
            return true;
    }
    return false;
}

} // namespace

namespace SpreadsheetNumber {

Reading read(const QString &typed, bool decimalComma)
{
    const qsizetype commas = typed.count(QLatin1Char(','));
    const qsizetype points = typed.count(QLatin1Char('.'));
    const QString withoutGroups =
        QStringLiteral("a number is taken without thousands separators; \"%1\" has one").arg(Characters::shownValue(typed));
    if (hasDigitGroups(typed) || points > 1 || (commas > 0 && points > 0) || (decimalComma && commas > 1))
        return {{}, withoutGroups};
    if (commas == 0)
        return {typed, {}};
    if (!decimalComma)
        return {{},
                QStringLiteral("a comma is the decimal point only in a file separated by semicolons, and thousands "
                               "separators are not taken; write \"%1\" with a decimal point")
                    .arg(Characters::shownValue(typed))};
    QString text = typed;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return {text, {}};
}

} // namespace SpreadsheetNumber
