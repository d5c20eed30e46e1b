#pragma once

#include <QString>

// An edit mask such as "(###)###-####": each '#' takes one digit, every other
// character is a literal of the pattern. The masked form is what the program
// stores (the telephone columns are exactly as wide as it), so a stored value
// reads and prints the same everywhere.
class EditMask
{
public:
    struct Result
    {
        bool ok = false;
        QString text;    // the masked form, or a null QString for empty input
        QString message; // why the input was refused
    };

    explicit EditMask(const QString &pattern);

    QString pattern() const { return m_pattern; }
    int digitCount() const { return m_digitCount; }

    // Reads what the operator typed: the digits alone ("6055551234") or with
    // the pattern's literals ("(605)555-1234"). Empty input (nothing but
    // blanks and literals) is a null value; too few or too many digits, or a
    // character that is neither a digit nor one of the pattern's literals, is
    // refused with a message.
    Result fromInput(const QString &typed) const;
    // The digits placed into the pattern; missing digits show as blanks
    // ("605" gives "(605)   -    ") so partial entry can be displayed.
    QString masked(const QString &digits) const;
    // The digits of a value, literals removed.
    QString digits(const QString &value) const;

private:
    QString m_pattern;
    int m_digitCount = 0;
};
