#pragma once

#include <QString>

// A display pattern for text such as "(@@@)@@@-@@@@": each '@' shows one
// character of the value, every other character is a literal of the pattern.
// A value with as many characters as the pattern has places fills them in
// order ("6055551234" shows as "(605)555-1234"). A value that already carries
// the pattern's literals, or other separators and blanks, fills them with what
// is left once those are removed, so the masked form the program stores shows
// unchanged. A value that fits neither way shows as stored, never cut.
class TextPattern
{
public:
    explicit TextPattern(const QString &pattern);

    QString apply(const QString &value) const;

private:
    QString filled(const QString &characters) const;

    QString m_pattern;
    qsizetype m_places = 0;
};
