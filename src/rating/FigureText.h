#pragma once

#include "Decimal.h"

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

} // namespace FigureText
