#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

#include <optional>

// Values as a recorded calculation writes them in its formulas and tables:
// decimals with all their digits, a number read from the grid as its exact
// text, dates as YYYY-MM-DD, and an empty value as "empty".
namespace FigureText {

inline const QString empty = QStringLiteral("empty");

inline QString text(const Decimal &value)
{
    return value.isNull() ? empty : value.toString();
}

inline QString text(std::optional<double> value)
{
    return value ? Decimal::fromDouble(*value).toString() : empty;
}

template <typename Whole>
QString text(std::optional<Whole> value)
{
    return value ? QString::number(*value) : empty;
}

inline QString text(const QString &code)
{
    return code.isNull() ? empty : code;
}

inline QString text(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : empty;
}

// A count with its noun: "1 loss year", "8 loss years"; an empty count
// reads "an empty number of loss years".
template <typename Whole>
QString counted(std::optional<Whole> count, const QString &singular, const QString &plural)
{
    if (!count)
        return QStringLiteral("an empty number of ") + plural;
    return QString::number(*count) + QLatin1Char(' ') + (*count == 1 ? singular : plural);
}

template <typename Whole>
QString counted(Whole count, const QString &singular, const QString &plural)
{
    return counted(std::optional<Whole>(count), singular, plural);
}

// A small count in words, as the rules' limits read in a sentence: "ten";
// a count beyond twelve in digits.
inline QString inWords(int count)
{
    static const char *const words[] = {"no",    "one",  "two", "three",  "four",   "five",  "six",
                                        "seven", "eight", "nine", "ten", "eleven", "twelve"};
    return count >= 0 && count <= 12 ? QString::fromLatin1(words[count]) : QString::number(count);
}

} // namespace FigureText
