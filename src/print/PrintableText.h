#pragma once

#include <QString>

// A stored value as the layouts print it: tabs, line and paragraph breaks and
// other control characters become spaces, so no stored text can move what
// follows it to another line or tab stop.
QString printableText(const QString &stored);
