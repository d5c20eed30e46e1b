/*
 * Translates between encodings and their names; a name returned by textEncodingName() is accepted
 * by textEncodingNamed().
 */
#include "exchange/TextEncoding.h"

std::optional<TextEncoding> textEncodingNamed(const QString &name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("utf-8"))
        return TextEncoding::Utf8;
    if (lower == QLatin1String("windows-1252"))
        return TextEncoding::Windows1252;
    if (lower == QLatin1String("latin1"))
        return TextEncoding::Latin1;
    return std::nullopt;
}

QString textEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        // UTF-8 shares the last return with a value outside the enumeration, so there is always a
        // name.
        break;
    case TextEncoding::Windows1252:
        return QStringLiteral("windows-1252");
    case TextEncoding::Latin1:
        return QStringLiteral("latin1");
    }
    return QStringLiteral("utf-8");
}
