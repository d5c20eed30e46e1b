/*
 * Blanks control and separator characters one for one, so the length stays.
 */
#include "print/PrintableText.h"

QString printableText(const QString &stored)
{
    QString text = stored;
    for (QChar &c : text) {
        const QChar::Category category = c.category();
        // CR and LF are both controls: "a\r\nb" gets two spaces.
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return text;
}
