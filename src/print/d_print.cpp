/*
 * Lays out and paints the worksheet printout: producer block, history table with totals, and three
 * result lines. Positions are kept in layout units, which PagePainter converts to device pixels by
 * one scale, so the same numbers serve any resolution. The caller connects both buffers, retrieves
 * them, sets the result texts and then calls print, which moves a running vertical position down
 * the page and starts a new page when the next piece would not fit.
 */
#include "print/d_print.h"

#include "print/PrintDefinitions.h"
#include "print/PrintableText.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <numeric>

namespace {

// The layout is drawn in layout units: the history table, the widest part,
// is 3803 units wide and spans the printable width.
constexpr double layoutWidth = 3803;

// Bands and offsets, in layout units.
constexpr double producerTop = 12;
constexpr double producerLeft = 5;
constexpr double producerHeight = 456;
constexpr double producerLineStep = 104;
constexpr double farmGap = 40;
constexpr double farmHeaderHeight = 108;
constexpr double farmRowHeight = 88;
constexpr double farmSummaryHeight = 108;
constexpr double resultsGap = 60;
constexpr double resultsHeight = 336;
constexpr double resultsLeft = 23;
// Tops of the three result lines, counted from the start of their block. Each is drawn 100 units
// high, so the last ends at 224 + 100 = 324, inside resultsHeight.
constexpr double resultLineTops[] = {4, 108, 224};
constexpr double labelGap = 24;
constexpr double itemGap = 90;

const QString sansFamily = QStringLiteral("Liberation Sans");

// Font sizes are in points, hence physical, while positions are in layout units. The room a text
// takes in the layout therefore has to be measured through PagePainter::width, not worked out from
// the point size.
QFont arial(double points, bool bold)
{
    QFont font(sansFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// One label and its field in the producer block; the field starts no further
// left than `column` (layout units) allows.
struct ProducerItem
{
    const char *label;
    const char *field;
    double column;
};

// Lines with fewer than four items are padded with empty entries; their null label tells
// drawProducerBlock where to stop.
const ProducerItem producerLines[4][4] = {
    {{"First Name", "first_name", 0},
     {"Last Name", "last_name", 950},
     {"Company Name", "company_name", 1900},
     {"SSN or Tax ID", "ssn_taxid", 2850}},
    {{"Farming State", "state_code", 0}, {"Farming County", "county_name", 1400}, {}, {}},
    {{"Address:", "address", 0}, {"City:", "city", 1400}, {"Zip Code:", "zip_code", 2600}, {}},
    {{"Mailing State", "state_abbrev", 0},
     {"Agency:", "agency_cd", 950},
     {"Contract Number:", "contract_number", 2600},
     {}},
};

struct FarmColumn
{
    const char *caption;
    const char *field;
    const char *total; // nullptr: no total under the column
    double left;
    double width;
    Qt::Alignment alignment;
};

// The columns adjoin without gaps: each left is the previous left plus width, up to 3180 + 620 =
// 3800 of the 3803 units. A change to one width has to be carried through the columns after it.
const FarmColumn farmColumns[] = {
    {"Year", "year", nullptr, 20, 280, Qt::AlignLeft},
    {"Liability", "liability", "liability_total", 300, 640, Qt::AlignRight},
    {"Premium", "premium", "premium_total", 940, 640, Qt::AlignRight},
    {"Indemnity", "indemnity", "indemnity_total", 1580, 640, Qt::AlignRight},
    {"Acres Planted", "acres_plt", "acres_plt_total", 2220, 520, Qt::AlignRight},
    {"Yield", "yield", nullptr, 2740, 440, Qt::AlignRight},
    {"Production", "production", "production_total", 3180, 620, Qt::AlignRight},
};

const QColor red(255, 0, 0);

// Tries ever shorter beginnings, dropping one word at a time from the end: "North Prairie Grain"
// becomes "North Prairie…", then "North…". The size test rejects a lone ellipsis. The loop stops
// at position 0, because a negative start would make lastIndexOf count from the end again.
QString shortened(const QString &text, const QFontMetricsF &metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    for (qsizetype end = text.lastIndexOf(QLatin1Char(' ')); end > 0; end = text.lastIndexOf(QLatin1Char(' '), end - 1)) {
        const QString words = text.left(end).trimmed() + ellipsis;
        if (words.size() > 1 && metrics.horizontalAdvance(words) <= width)
            return words;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// Draws in layout units on one device, page after page.
class PagePainter
{
public:
    // The scale is device pixels per layout unit. Members are initialised in the order of their
    // declaration, so m_scale must stay declared before m_pageHeight, which divides by it. On the
    // paper of pageLayout(), 7.5 by 10 inches within the margins, a page is 3803 * 10 / 7.5, about
    // 5071 units, high.
    explicit PagePainter(QPagedPaintDevice &device)
        : m_device(device), m_painter(&device), m_scale(device.width() / layoutWidth),
          m_pageHeight(device.height() / m_scale)
    {
    }

    double pageHeight() const { return m_pageHeight; }
    void newPage() { m_device.newPage(); }

    // Single-line text in a box; too long a text is cut after its last whole
    // word that leaves room for an ellipsis (inside a word only when not even
    // the first one fits), rather than running into its neighbour.
    void text(double left, double top, double width, double height, const QString &text, const QFont &font,
              Qt::Alignment alignment, const QColor &colour = Qt::black)
    {
        const QRectF box(left * m_scale, top * m_scale, width * m_scale, height * m_scale);
        m_painter.setFont(font);
        m_painter.setPen(colour);
        m_painter.drawText(box, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                           shortened(text, QFontMetricsF(font, &m_device), box.width()));
    }

    // The width of a text, in layout units.
    double width(const QString &text, const QFont &font) const
    {
        // Measured with the metrics of the target device, the same ones text() uses for
        // shortening, so that measuring and drawing agree.
        return QFontMetricsF(font, &m_device).horizontalAdvance(text) / m_scale;
    }

    void rule(double left, double right, double y)
    {
        // The thickness is scaled like the positions; a fixed pixel width would look thinner the
        // finer the device's resolution.
        QPen pen(Qt::black);
        pen.setWidthF(4 * m_scale);
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(left * m_scale, y * m_scale), QPointF(right * m_scale, y * m_scale));
    }

private:
    QPagedPaintDevice &m_device;
    QPainter m_painter;
    double m_scale;
    double m_pageHeight;
};

// The widths (layout units) the values of one line may take when together
// they need more than `room`: values narrower than an even share keep their
// width, the others share what is left alike.
QList<double> sharedWidths(const QList<double> &wanted, double room)
{
    // For example, 200, 1500 and 900 wanted in 2000: the even share is about 667, so 200 keeps its
    // width and 1800 remains for two. Now the share is 900, so 900 keeps its width too, and 1500
    // is given the remaining 900.
    QList<double> given = wanted;
    QList<qsizetype> open;
    for (qsizetype i = 0; i < wanted.size(); ++i)
        open << i;
    while (!open.isEmpty()) {
        const double share = room / double(open.size());
        QList<qsizetype> wider;
        for (qsizetype i : open) {
            if (wanted.at(i) <= share)
                room -= wanted.at(i);
            else
                wider << i;
        }
        // No value fitted its share in this round, so the rest are cut to it. Otherwise at least
        // one value left the list, which is why the loop ends. The lower bound of 0 covers labels
        // and gaps that have already used up the room.
        if (wider.size() == open.size()) {
            for (qsizetype i : wider)
                given[i] = std::max(0.0, share);
            break;
        }
        open = wider;
    }
    return given;
}

// The four lines of the producer block, each on its own line whatever its
// values: items stand in their columns when the values leave room, else
// close up; a line too long even then is set smaller, labels and values
// alike, down to a smallest size, and only then are its longest values
// shortened, visibly, with an ellipsis.
double drawProducerBlock(PagePainter &page, const DataViewBuffer &producer)
{
    constexpr double points = 10;
    constexpr double smallestPoints = 7;
    constexpr double pointStep = 0.5;
    const double lineHeight = 80;
    double top = producerTop + 16;
    for (const auto &line : producerLines) {
        struct Item
        {
            QString label;
            QString value;
            double column;
        };
        QList<Item> items;
        for (const ProducerItem &item : line) {
            if (!item.label)
                break;
            items.append({QString::fromLatin1(item.label),
                          printableText(producer.getitemdisplay(1, QString::fromLatin1(item.field)).text),
                          item.column});
        }

        // The line set at one size: widths of labels and values, and the gaps.
        struct Setting
        {
            QFont labelFont;
            QFont fieldFont;
            double labelGap;
            double itemGap;
            QList<double> labelWidths;
            QList<double> valueWidths;

            double closedUpWidth() const
            {
                // Starts one gap below zero because the loop adds a gap after the last item as
                // well.
                double width = -itemGap;
                for (qsizetype i = 0; i < labelWidths.size(); ++i)
                    width += labelWidths.at(i) + labelGap + valueWidths.at(i) + itemGap;
                return width;
            }
        };
        auto setAt = [&](double size) {
            Setting setting{arial(size, true), arial(size, false), labelGap * size / points, itemGap * size / points,
                            {}, {}};
            for (const Item &item : items) {
                // The extra unit keeps rounding from making a text seem too wide for the box
                // measured for it, which would shorten it needlessly.
                setting.labelWidths << page.width(item.label, setting.labelFont) + 1;
                setting.valueWidths << page.width(item.value, setting.fieldFont) + 1;
            }
            return setting;
        };
        const double room = layoutWidth - producerLeft;

        Setting setting = setAt(points);
        double end = producerLeft;
        // A trial run of the drawing loop below: each item starts at its column or after its
        // predecessor, whichever is further right. The two must keep the same rule, or a line
        // judged to fit could run off the page.
        for (qsizetype i = 0; i < items.size(); ++i)
            end = std::max(end, producerLeft + items.at(i).column) + setting.labelWidths.at(i) + setting.labelGap
                  + setting.valueWidths.at(i) + setting.itemGap;
        const bool inColumns = end - setting.itemGap <= layoutWidth;
        // Tries 9.5 down to 7 points in half-point steps. The decision about columns was made at
        // full size and stands: a line that did not fit them stays closed up, even when a smaller
        // size would.
        for (double size = points - pointStep; !inColumns && setting.closedUpWidth() > room && size >= smallestPoints;
             size -= pointStep)
            setting = setAt(size);
        if (!inColumns && setting.closedUpWidth() > room) {
            const double valuesWidth =
                std::accumulate(setting.valueWidths.begin(), setting.valueWidths.end(), 0.0);
            // Labels and gaps keep their full width; what they leave of the room is divided among
            // the values, and text() then shortens those whose box became too narrow.
            setting.valueWidths =
                sharedWidths(setting.valueWidths, room - (setting.closedUpWidth() - valuesWidth));
        }

        double x = producerLeft;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item &item = items.at(i);
            const double start = inColumns ? std::max(x, producerLeft + item.column) : x;
            const double valueLeft = start + setting.labelWidths.at(i) + setting.labelGap;
            page.text(start, top, setting.labelWidths.at(i), lineHeight, item.label, setting.labelFont, Qt::AlignLeft);
            page.text(valueLeft, top, setting.valueWidths.at(i), lineHeight, item.value, setting.fieldFont,
                      Qt::AlignLeft);
            x = valueLeft + setting.valueWidths.at(i) + setting.itemGap;
        }
        top += producerLineStep;
    }
    // The four lines end at 28 + 4 * 104 = 444, so the fixed height, ending at 12 + 456 = 468,
    // decides; a further line would push the history table down instead of overlapping it.
    return std::max(top, producerTop + producerHeight);
}

void drawFarmHeader(PagePainter &page, double top)
{
    const QFont font = arial(10, true);
    for (const FarmColumn &column : farmColumns)
        page.text(column.left, top, column.width, farmHeaderHeight - 20, QString::fromLatin1(column.caption), font,
                  column.alignment);
    page.rule(0, layoutWidth, top + farmHeaderHeight - 12);
}

void drawFarmRow(PagePainter &page, const DataViewBuffer &farm, long row, double top)
{
    const QFont font = arial(10, false);
    for (const FarmColumn &column : farmColumns) {
        const FormattedText shown = farm.getitemdisplay(row, QString::fromLatin1(column.field));
        page.text(column.left, top, column.width, farmRowHeight, shown.text, font, column.alignment,
                  shown.red ? red : Qt::black);
    }
}

void drawFarmTotals(PagePainter &page, const DataViewBuffer &farm, double top)
{
    const QFont font = arial(10, false);
    // The rule starts at the second column, as the year column to its left has no total.
    page.rule(farmColumns[1].left, layoutWidth, top + 8);
    for (const FarmColumn &column : farmColumns) {
        if (!column.total)
            continue;
        const FormattedText shown = farm.totaldisplay(QString::fromLatin1(column.total));
        page.text(column.left, top + 16, column.width, farmRowHeight, shown.text, font, column.alignment,
                  shown.red ? red : Qt::black);
    }
}

} // namespace

// The names entered here are the ones setText accepts; for another name it changes nothing and
// returns false. The captions given here print as they are when no text is set.
d_print::d_print()
    : m_producer(PrintDefinitions::d_print_producer_info()), m_farm(PrintDefinitions::d_print_farm_info()),
      m_texts{{QStringLiteral("t_yield_t"), QStringLiteral("T-Yield = ")},
              {QStringLiteral("rate_t"), QStringLiteral("Rate =")},
              {QStringLiteral("aph_t"), QStringLiteral("Producer APH = ")}}
{
}

void d_print::settransobject(Connection &connection)
{
    m_producer.settransobject(connection);
    m_farm.settransobject(connection);
}

// A failure on the producer ends the call before the history is read, so the connection still
// holds the error of the statement that failed. Otherwise the result is that of the history query.
long d_print::retrieve(const QString &ssn_taxid, const QString &state_cd, const QString &county_cd)
{
    if (m_producer.retrieve(ssn_taxid, state_cd, county_cd) < 0)
        return -1;
    return m_farm.retrieve(ssn_taxid, state_cd, county_cd);
}

QString d_print::text(const QString &name) const
{
    const auto found = m_texts.find(name);
    return found == m_texts.end() ? QString() : found->second;
}

bool d_print::setText(const QString &name, const QString &text)
{
    const auto found = m_texts.find(name);
    if (found == m_texts.end())
        return false;
    found->second = text;
    return true;
}

QPageLayout d_print::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0.5, 0.5, 0.5, 0.5),
                       QPageLayout::Inch);
}

void d_print::print(QPagedPaintDevice &device) const
{
    // The painter lives until print returns, and its destruction ends the painting, so the device
    // can be finished by the caller afterwards.
    PagePainter page(device);
    double y = drawProducerBlock(page, m_producer) + farmGap;
    drawFarmHeader(page, y);
    y += farmHeaderHeight;
    for (long row = 1; row <= m_farm.rowcount(); ++row) {
        // With this paper the first page has its rows from 468 + 40 + 108 = 616 on and takes 50 of
        // them; a following page starts them at 108, below the repeated header, and takes 56.
        if (y + farmRowHeight > page.pageHeight()) {
            page.newPage();
            y = 0;
            drawFarmHeader(page, y);
            y += farmHeaderHeight;
        }
        drawFarmRow(page, m_farm, row, y);
        y += farmRowHeight;
    }
    // Totals and result lines need 108 + 60 + 336 = 504 units and are kept together on one page.
    // Up to 44 history rows leave room for them on the first page; when they move to a new page,
    // the table header is not repeated above them.
    if (y + farmSummaryHeight + resultsGap + resultsHeight > page.pageHeight()) {
        page.newPage();
        y = 0;
    }
    drawFarmTotals(page, m_farm, y);
    y += farmSummaryHeight + resultsGap;

    const QFont resultFont = arial(14, true);
    // The order here is the order on paper: each name takes the top with the same index in
    // resultLineTops.
    const QString names[] = {QStringLiteral("t_yield_t"), QStringLiteral("rate_t"), QStringLiteral("aph_t")};
    for (int line = 0; line < 3; ++line)
        page.text(resultsLeft, y + resultLineTops[line], layoutWidth - resultsLeft, 100, text(names[line]), resultFont,
                  Qt::AlignLeft);
}
