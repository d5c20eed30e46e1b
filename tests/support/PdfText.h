#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

// What a PDF file shows, read back with poppler's command-line tools.
namespace PdfText {

// The text as `pdftotext -layout` gives it; a null QString when it cannot be read.
QString layoutText(const QString &pdfPath);
// The text with every run of blanks and line breaks made one space, so that
// a paragraph can be found whatever its line breaks.
QString collapsed(const QString &text);
// The lines of the layout text, blanks collapsed, empty lines left out.
QStringList lines(const QString &text);
// The page count `pdfinfo` reports, -1 when it cannot be read.
int pageCount(const QString &pdfPath);

// The words of the first page with their boxes (in points from the top left
// of the page), in reading order, from `pdftotext -bbox`.
struct Word
{
    QString text;
    QRectF box;
};
QList<Word> words(const QString &pdfPath);
// The boxes of each word on the first page that reads exactly `word`.
QList<QRectF> wordBoxes(const QString &pdfPath, const QString &word);
// Whether a box of the first page, rendered at 72 dpi, holds pixels of a
// colour: red (strong red, little green and blue) or dark (all channels low).
enum class Ink { Red, Dark };
bool boxHasInk(const QString &pdfPath, const QRectF &box, Ink ink);

} // namespace PdfText
