#include "core/Characters.h"

namespace {

// Readable in a report line and enough to find the value in its file.
const qsizetype shownCharacters = 60;

} // namespace

namespace Characters {

qsizetype count(QStringView text)
{
    qsizetype characters = text.size();
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate()) {
            --characters;
            ++at;
        }
    }
    return characters;
}

QStringView left(QStringView text, qsizetype characters)
{
    qsizetype at = 0;
    for (qsizetype taken = 0; at < text.size() && taken < characters; ++taken) {
        const bool pair = at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate();
        at += pair ? 2 : 1;
    }
    return text.first(at);
}

QString shownValue(const QString &text)
{
    // The length in units bounds the characters from above: most values
    // need no count at all.
    if (text.size() <= shownCharacters)
        return text;
    const qsizetype characters = count(text);
    if (characters <= shownCharacters)
        return text;
    return left(text, shownCharacters).toString() + QStringLiteral("… (%1 characters)").arg(characters);
}

} // namespace Characters
