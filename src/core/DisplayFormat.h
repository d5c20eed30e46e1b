#pragma once

#include "core/Decimal.h"

#include <QString>

// A value as a display format shows it.
struct FormattedText
{
    QString text;
    bool red = false;
};

// A number display format of the layouts: "[general]" (any case: the value as
// stored), or one to three sections "positive;negative;zero" built from a
// literal prefix, a digit pattern such as "#,##0.00" (a comma for thousands,
// the zeros after the point fix the places) and a literal suffix, each
// section optionally starting with a colour such as "[RED]". Examples:
// "#,##0.00", "$#,##0.00;[RED]($#,##0.00)", "$#,##0.00;($#,##0.00)".
// Values are rounded half away from zero to the pattern's places; the
// negative section shows the magnitude and is used only when the rounded
// value is below zero (so -0.001 shows as $0.00). A value without a negative
// section shows a minus sign. Null always shows as empty text.
class DisplayFormat
{
public:
    DisplayFormat() = default; // "[general]"
    explicit DisplayFormat(const QString &format);

    QString format() const { return m_format; }

    FormattedText apply(const Decimal &value) const;

private:
    struct Section
    {
        QString prefix;
        QString suffix;
        bool grouping = false;
        int places = 0;
        int minimumIntegerDigits = 1;
        bool red = false;
    };

    static Section parseSection(const QString &text);
    static QString render(const Section &section, const Decimal &magnitude);

    QString m_format;
    bool m_general = true;
    Section m_positive;
    Section m_negative;
    Section m_zero;
    bool m_hasNegative = false;
    bool m_hasZero = false;
};
