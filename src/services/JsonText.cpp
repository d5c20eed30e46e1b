/*
 * Escapes text byte by byte in its UTF-8 form.
 */
#include "services/JsonText.h"

void appendJsonString(QByteArray &line, const QString &text)
{
    line += '"';
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            line += '\\';
            line += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            line += "\\u00";
            line += "0123456789abcdef"[(c >> 4) & 0xf];
            line += "0123456789abcdef"[c & 0xf];
        } else {
            line += c;
        }
    }
    line += '"';
}
