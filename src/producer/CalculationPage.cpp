/*
 * Turns a recorded recalculation into rich text and draws that text on paged devices. The page is
 * put together from top to bottom by small helpers that return or append HTML, and values are
 * escaped at the point where they enter the markup. Printing builds its document from the same
 * html call that the window shows, lays it out at a fixed 96 dpi, may move one page break, and
 * then draws page after page with a foot taken from title. The functions keep no state between
 * calls.
 */
#include "producer/CalculationPage.h"

#include "rating/RatingRecordLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace CalculationPage {

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The three values go in through one arg call, which replaces the markers in a single pass, so a
// text that itself holds "%1" stays as it is.
QString cell(const QString &tag, const QString &text, const QString &style = QString())
{
    return QStringLiteral("<%1%2>%3</%1>")
        .arg(tag, style.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(style), escaped(text));
}

// Words, then the program's names for them, smaller and lighter.
QString named(const QString &words, const QString &names)
{
    if (names.isEmpty())
        return escaped(words);
    return QStringLiteral("%1 &nbsp;<span style=\"color: %2; font-size: small;\">%3</span>")
        .arg(escaped(words), nameColor, escaped(names));
}

QString line(const QString &content, int indent = 0)
{
    // The content goes in last, so a "%1" inside it is not taken for a marker by a later arg.
    return QStringLiteral("<p style=\"margin-top: 2px; margin-bottom: 2px; margin-left: %1px;\">%2</p>")
        .arg(indent)
        .arg(content);
}

const QString tableStart =
    QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse;\">");

const QString headingStyle = QStringLiteral("text-align: left;");

void appendWalk(QString &page, const RatingRecordLayout::WalkTable &table)
{
    page += QStringLiteral("<h3>%1</h3>").arg(escaped(table.title));
    // A walk without rows keeps its heading and says so, instead of showing a table that has a
    // header row and nothing below it.
    if (table.rows.isEmpty()) {
        page += QStringLiteral("<p>No rows.</p>");
        return;
    }
    page += tableStart + QStringLiteral("<tr>");
    for (const QString &heading : table.header)
        page += cell(QStringLiteral("th"), heading, headingStyle);
    page += cell(QStringLiteral("th"), QStringLiteral("counted"), headingStyle) + QStringLiteral("</tr>");
    for (const auto &row : table.rows) {
        // A counted row gets an empty style, for which cell leaves the attribute out; a row that
        // did not count gets "color: #8c8c8c;" on its cells.
        const QString style = row.counted ? QString() : QStringLiteral("color: %1;").arg(notCountedColor);
        page += QStringLiteral("<tr>");
        for (const QString &text : row.cells)
            page += cell(QStringLiteral("td"), text, style);
        // The extra last cell answers the "counted" heading added above: "yes", or "no: " with the
        // recorded reason in grey italics.
        page += row.counted ? cell(QStringLiteral("td"), QStringLiteral("yes"))
                            : cell(QStringLiteral("td"), QStringLiteral("no: ") + row.reason,
                                   style + QStringLiteral(" font-style: italic;"));
        page += QStringLiteral("</tr>");
    }
    page += QStringLiteral("</table>");
}

void appendLookups(QString &page, const RatingRecord &record)
{
    page += QStringLiteral("<h3>Lookups</h3>");
    for (const RatingRecord::Lookup &lookup : record.lookups) {
        // Lookup number 3 starts with "3. ". The number is filled in before soughtFor is added, so
        // percent signs in that text are left alone.
        page += line(named(QStringLiteral("%1. ").arg(lookup.number) + lookup.soughtFor, lookup.figure));
        page += line(named(QStringLiteral("looked for: ") + RatingRecordLayout::conditionsText(lookup),
                           QStringLiteral("in ") + lookup.source),
                     20);
        page += line(named(QStringLiteral("found: ") + RatingRecordLayout::matchValue(lookup),
                           RatingRecordLayout::matchRow(lookup)),
                     20);
    }
}

void appendFigures(QString &page, const RatingRecord &record)
{
    page += QStringLiteral("<h3>Figures</h3>");
    for (const auto &group : RatingRecordLayout::figureGroups(record)) {
        page += QStringLiteral("<h4>%1</h4>").arg(named(group.title, group.step));
        for (const RatingRecord::Figure &figure : group.figures)
            page += line(named(figure.formula, figure.name), 20);
    }
}

void appendResult(QString &page, const RatingRecord::Display &display)
{
    // Branch 2 with the figures a and b reads "branch 2: a, b"; without figures it stays "branch
    // 2".
    QString names = QStringLiteral("branch %1").arg(display.branch);
    if (!display.figures.isEmpty())
        names += QStringLiteral(": ") + display.figures.join(QStringLiteral(", "));
    page += QStringLiteral("<h3>Result</h3>") + line(named(display.reason, names));
    page += line(named(QStringLiteral("Rate line: ") + display.suggested_rate, QStringLiteral("suggested_rate")));
    // The T-yield and APH texts are optional: a line is left out when the display holds no text
    // for it.
    if (display.t_yield_t)
        page += line(named(QStringLiteral("T-yield line: ") + *display.t_yield_t, QStringLiteral("t_yield_t")));
    if (display.aph_t)
        page += line(named(QStringLiteral("APH: ") + *display.aph_t, QStringLiteral("aph_t")));
}

// The top of every line of the laid-out document, in document coordinates,
// with the block it belongs to, in order down the page.
struct LaidLine
{
    double top;
    QTextBlock block;
};

QList<LaidLine> laidLines(QTextDocument &document)
{
    QList<LaidLine> lines;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A line's y counts from its own block, so the block's top is added to get a position in
        // the document.
        const double blockTop = layout->blockBoundingRect(block).top();
        const QTextLayout *text = block.layout();
        for (int i = 0; text && i < text->lineCount(); ++i)
            lines.append({blockTop + text->lineAt(i).y(), block});
    }
    // Blocks come cell by cell, not by height. A cell that wraps has lines at 100 and 115 while
    // the next cell starts at 100 again; sorting gives 100, 100, 115. The stable sort keeps lines
    // of equal height in document order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LaidLine &a, const LaidLine &b) { return a.top < b.top; });
    return lines;
}

// A last page with a single line takes its section along: the page breaks
// before the heading that section starts with, when that heading stands on
// the page before.
void keepTheLastLineCompany(QTextDocument &document)
{
    const double pageHeight = document.pageSize().height();
    const int pages = document.pageCount();
    if (pages < 2)
        return;
    const QList<LaidLine> lines = laidLines(document);
    // With three pages of 900 the last page starts at 1800; a line belongs to it when its top is
    // at 1800 or below that on the page. The loop walks back from the end until first is the index
    // of the last page's first line.
    const double lastPageTop = (pages - 1) * pageHeight;
    qsizetype first = lines.size();
    while (first > 0 && lines.at(first - 1).top >= lastPageTop)
        --first;
    if (lines.size() - first != 1)
        return;
    // The search starts at the line above the lone one and stops at the nearest heading, whatever
    // its level.
    for (qsizetype i = first - 1; i >= 0; --i) {
        const QTextBlock block = lines.at(i).block;
        if (block.blockFormat().headingLevel() == 0)
            continue;
        // With the last page at 1800 and a page height of 900, a heading at 1500 is moved, while
        // one at 850 stands two pages back and the layout stays as it is.
        if (lines.at(i).top < lastPageTop - pageHeight)
            return;
        // The changed format has to be written back through a cursor, since blockFormat returns a
        // copy. The document is then laid out anew, so a page count read earlier no longer holds.
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
        return;
    }
}

} // namespace

QString html(const RatingRecord &record)
{
    QString page = QStringLiteral("<html><body>");
    const QString producer = RatingRecordLayout::producerTitle(record);
    page += producer.isEmpty() ? QStringLiteral("<h2>Calculation</h2>")
                               : QStringLiteral("<h2>Calculation for %1</h2>").arg(escaped(producer));
    // A worksheet opened for a new producer has not been recalculated yet.
    if (record.figures.isEmpty() && !record.display)
        return page + QStringLiteral("<p>No recalculation yet.</p></body></html>");
    page += QStringLiteral("<p>%1</p>").arg(escaped(RatingRecordLayout::startingPoint(record)));

    for (const auto &table : RatingRecordLayout::walkTables(record))
        appendWalk(page, table);
    appendLookups(page, record);
    appendFigures(page, record);
    if (record.display)
        appendResult(page, *record.display);
    page += QStringLiteral("</body></html>");
    return page;
}

QString title(const RatingRecord &record)
{
    const QString producer = RatingRecordLayout::producerTitle(record);
    return producer.isEmpty() ? QStringLiteral("Show Calculation") : QStringLiteral("Calculation for ") + producer;
}

QString fileName(const RatingRecord &record)
{
    QStringList key;
    // Empty key parts are skipped so that no doubled or trailing "_" appears; with no name and no
    // key the result is "Calculation.pdf".
    for (const QString &part : {record.ssn_taxid, record.state, record.county}) {
        if (!part.isEmpty())
            key << part;
    }
    QStringList parts{QStringLiteral("Calculation")};
    if (!record.producerName.isEmpty())
        parts << record.producerName;
    if (!key.isEmpty())
        parts << key.join(QLatin1Char('_'));
    QString name = parts.join(QLatin1Char(' '));
    static const QString unfit = QStringLiteral("/\\:*?\"<>|");
    // Each unfit or control character is replaced one for one: "A/B Farms" becomes "A_B Farms".
    for (QChar &c : name) {
        if (unfit.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return name + QStringLiteral(".pdf");
}

void print(const RatingRecord &record, QPagedPaintDevice &device)
{
    // Laid out at the 96 dpi of the page's points and pixels (its margins are
    // in pixels), then drawn scaled to the device.
    constexpr double layoutDpi = 96;
    // The image serves as a measure and is not painted on: 96 / 0.0254 rounds to 3780 dots per
    // metre. It is declared before the document, which refers to it while laying out, and so
    // outlives it.
    QImage layoutDevice(1, 1, QImage::Format_RGB32);
    layoutDevice.setDotsPerMeterX(qRound(layoutDpi / 0.0254));
    layoutDevice.setDotsPerMeterY(qRound(layoutDpi / 0.0254));
    // A 1200 dpi device gives a factor of 12.5 from layout units to device units.
    const double scaleX = device.logicalDpiX() / layoutDpi;
    const double scaleY = device.logicalDpiY() / layoutDpi;

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&layoutDevice);
    QTextOption option = document.defaultTextOption();
    // Names and numbers never break inside; a line breaks between words only.
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    QFont font = document.defaultFont();
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setHtml(html(record));

    QFont footFont = font;
    footFont.setPointSizeF(8);
    // The foot is measured on the device itself, so its sizes are in device units, unlike those of
    // the document.
    const QFontMetricsF footMetrics(footFont, &device);
    // Two line heights are kept free: the lower one takes the foot, the upper one is the gap below
    // the text.
    const double footHeight = footMetrics.lineSpacing() * 2;
    // The foot is subtracted in device units first and the rest divided by the scale; a device
    // 9000 wide at 12.5 gives a page 720 wide. keepTheLastLineCompany needs this size, so it comes
    // after.
    document.setPageSize(QSizeF(device.width() / scaleX, (device.height() - footHeight) / scaleY));
    keepTheLastLineCompany(document);

    const QSizeF body = document.pageSize();
    // Counted after the page break may have moved, so that "page 1 of 3" and the loop agree with
    // the final layout.
    const int pages = document.pageCount();
    const QString foot = title(record);
    QPainter painter(&device);
    for (int page = 0; page < pages; ++page) {
        // The painter starts on the first page, so a new page is asked for from the second one on.
        if (page > 0)
            device.newPage();
        painter.save();
        painter.scale(scaleX, scaleY);
        // Shifts the wanted slice to the top of the sheet, in layout units because the scale is
        // already set: for the second page of height 900, the part from 900 to 1800 moves up by
        // 900.
        painter.translate(0, -page * body.height());
        document.drawContents(&painter, QRectF(0, page * body.height(), body.width(), body.height()));
        // Back to device units, in which the foot is measured and placed.
        painter.restore();
        painter.setFont(footFont);
        painter.setPen(Qt::black);
        const QRectF footArea(0, device.height() - footMetrics.lineSpacing(), device.width(),
                              footMetrics.lineSpacing());
        const QString number = QStringLiteral("page %1 of %2").arg(page + 1).arg(pages);
        const double numberWidth = footMetrics.horizontalAdvance(number);
        // The title stops two average characters short of the page number and is elided to that
        // same width, so the two do not overlap.
        painter.drawText(footArea.adjusted(0, 0, -numberWidth - footMetrics.averageCharWidth() * 2, 0),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         footMetrics.elidedText(foot, Qt::ElideRight,
                                                footArea.width() - numberWidth - footMetrics.averageCharWidth() * 2));
        painter.drawText(footArea, Qt::AlignRight | Qt::AlignVCenter, number);
    }
}

} // namespace CalculationPage
