/*
 * Looks into a PDF from outside by running the command-line programs pdftotext, pdfinfo and
 * pdftoppm, which must be on the path. Text, page count and word positions come from what the
 * programs print; ink is found by drawing the first page as an image and testing its pixels. Word
 * boxes and pixels share one scale, so a box from wordBoxes can go straight to boxHasInk. No state
 * is kept: each question starts its program anew.
 */
#include "PdfText.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Gives the output only after a normal end with exit code 0. A program that is not installed, runs
// over 30 seconds or fails gives an empty string, which callers see as no text, no words or a page
// count of -1.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString PdfText::layoutText(const QString &pdfPath)
{
    // The final "-" sends the text to standard output, where run picks it up.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
}

QString PdfText::collapsed(const QString &text)
{
    return text.simplified();
}

QStringList PdfText::lines(const QString &text)
{
    QStringList result;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Runs of spaces from the layout shrink to one, so lines can be compared without regard to
        // column widths.
        const QString simplified = line.simplified();
        if (!simplified.isEmpty())
            result << simplified;
    }
    return result;
}

int PdfText::pageCount(const QString &pdfPath)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdfPath});
    // The multiline option lets ^ match at the start of any line, as the page count stands in the
    // midst of other entries.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QList<PdfText::Word> PdfText::words(const QString &pdfPath)
{
    // Asks for page 1 only, with the corners of each word in points from the top left.
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                           QStringLiteral("1"), QStringLiteral("-l"),
                                                           QStringLiteral("1"), pdfPath, QStringLiteral("-")});
    static const QRegularExpression wordPattern(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> found;
    for (const QRegularExpressionMatch &match : wordPattern.globalMatch(html)) {
        QString text = match.captured(5);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\""));
        found.append({text, QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                                   QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()))});
    }
    return found;
}

QList<QRectF> PdfText::wordBoxes(const QString &pdfPath, const QString &word)
{
    QList<QRectF> boxes;
    for (const Word &found : words(pdfPath)) {
        // The whole word must match, including punctuation: "Total" does not find "Total:".
        if (found.text == word)
            boxes << found.box;
    }
    return boxes;
}

// Tells whether at least one pixel in the box has the wanted colour. False also comes back when
// the page could not be drawn.
bool PdfText::boxHasInk(const QString &pdfPath, const QRectF &box, Ink ink)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess process;
    // At 72 dots per inch one pixel is one point, so the box needs no scaling. With -singlefile
    // the image is named prefix.png, without a page number.
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                               QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("1"), QStringLiteral("-singlefile"), pdfPath, prefix});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return false;
    const QImage image(prefix + QStringLiteral(".png"));
    // Rounds outwards to whole pixels, so 10.4 to 20.2 covers pixels 10 to 20, and cuts off what
    // lies beyond the page. An image that did not load has an empty rectangle, and the loops do
    // not run.
    const QRect pixels = box.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // The limits leave room for the paler pixels at the smoothed edges of letters. Red and
            // dark cannot both hold, as one needs red above 180 and the other below 90.
            const bool red = colour.red() > 180 && colour.green() < 110 && colour.blue() < 110;
            const bool dark = colour.red() < 90 && colour.green() < 90 && colour.blue() < 90;
            if ((ink == Ink::Red && red) || (ink == Ink::Dark && dark))
                return true;
        }
    }
    return false;
}
