#include "services/JsonText.h"

namespace {

// Worst case of one UTF-16 unit: a control character as "\u001f".
constexpr qsizetype widestEscape = 6;

char *escaped(char c, char *out)
{
    if (c == '"' || c == '\\') {
        *out++ = '\\';
        *out++ = c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
        *out++ = '\\';
        *out++ = 'u';
        *out++ = '0';
        *out++ = '0';
        *out++ = "0123456789abcdef"[(c >> 4) & 0xf];
        *out++ = "0123456789abcdef"[c & 0xf];
    } else {
        *out++ = c;
    }
    return out;
}

} // namespace

void appendJsonString(QByteArray &line, const QString &text)
{
    // Written in place, with one resize each way: ASCII (every key, status
    // and date) straight from its UTF-16 units, the rest of a text from its
    // first other character on through UTF-8.
    const qsizetype start = line.size();
    line.resize(start + 2 + widestEscape * text.size());
    char *out = line.data() + start;
    *out++ = '"';
    const QChar *units = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units[i].unicode() >= 0x80) {
            const QByteArray rest = QStringView(text).mid(i).toUtf8();
            const qsizetype at = out - line.data();
            line.resize(at + widestEscape * rest.size() + 1);
            out = line.data() + at;
            for (const char c : rest)
                out = escaped(c, out);
            break;
        }
        out = escaped(char(units[i].unicode()), out);
    }
    *out++ = '"';
    line.resize(out - line.data());
}
