#pragma once

#include <QByteArray>
#include <QString>

// Appends `text` to a JSON line as a quoted string, escaping quotes,
// backslashes and control characters.
void appendJsonString(QByteArray &line, const QString &text);
