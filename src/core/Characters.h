#pragma once

#include <QString>
#include <QStringView>

// Text measured as a person counts it: in characters (Unicode code points),
// the way a varchar(n) column and SQLite's length() count, not in the UTF-16
// units a QString holds (a character beyond the Basic Multilingual Plane, such
// as an emoji, is two of those). A cut never splits such a pair.
namespace Characters {

qsizetype count(QStringView text);

// The first `characters` characters of the text (all of it when it is shorter).
QStringView left(QStringView text, qsizetype characters);

// The text as a message shows a value: as it is when it is short, otherwise
// its beginning, an ellipsis and the length, so that a huge value cannot
// flood a report ("aaaa… (10000000 characters)").
QString shownValue(const QString &text);

} // namespace Characters
