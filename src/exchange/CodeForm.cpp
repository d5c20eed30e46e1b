/*
 * Picks a digit count from the table's kind and the column's name, then fills shorter all-digit
 * values with zeros on the left.
 */
#include "exchange/CodeForm.h"

CodeForm::CodeForm(ExchangeTable::Kind kind, const QString &column)
{
    const bool producers = kind == ExchangeTable::Kind::Producers;
    if (column == QLatin1String(producers ? "state_code" : "stat_code")) {
        m_digits = 2;
    } else if (column == QLatin1String("county_code")) {
        m_digits = 3;
    } else if (!producers && column == QLatin1String("crop_code")) {
        m_digits = 3;
    } else if (producers && column == QLatin1String("zip_code")) {
        m_digits = 5;
        m_shortest = 3;
    }
}

QString CodeForm::padded(const QString &typed) const
{
    // Without a code m_digits is 0 and every value returns here. In a zip code "501" goes on to
    // become "00501", while "12" stays.
    if (typed.size() >= m_digits || typed.size() < m_shortest)
        return typed;
    for (const QChar c : typed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return typed;
    }
    return typed.rightJustified(m_digits, QLatin1Char('0'));
}
