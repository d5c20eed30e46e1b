/*
 * Renders a rating record as one HTML page, from the starting point through walks, lookups and
 * figures to the result. RatingRecordLayout supplies the grouping and much of the wording, while
 * this code adds the markup. Text from the record is escaped on its way into the page, either
 * inside cell() or by a direct call to escaped(), so text handed to cell() must still be raw.
 */
#include "CalculationPage.h"

#include "RatingRecordLayout.h"

namespace CalculationPage {

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Escapes the text but not the tag or the style, which must therefore be ready markup. The three
// values go into one arg() call, which replaces the markers in a single pass: a "%1" inside the
// text stays as it is, where chained calls would replace it.
QString cell(const QString &tag, const QString &text, const QString &style = QString())
{
    return QStringLiteral("<%1%2>%3</%1>")
        .arg(tag, style.isEmpty() ? QString() : QStringLiteral(" style=\"%1\"").arg(style), escaped(text));
}

const QString tableStart =
    QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse;\">");
// The lookups and the figures run the width of the page.
const QString wideTableStart = QStringLiteral(
    "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse;\">");

const QString headingStyle = QStringLiteral("text-align: left;");

void appendWalk(QString &page, const RatingRecordLayout::WalkTable &table)
{
    page += QStringLiteral("<h3>%1</h3>").arg(escaped(table.title));
    if (table.rows.isEmpty()) {
        page += QStringLiteral("<p>No rows.</p>");
        return;
    }
    page += tableStart + QStringLiteral("<tr>");
    for (const QString &heading : table.header)
        page += cell(QStringLiteral("th"), heading, headingStyle);
    // This column is not part of the table's header, so each row below adds one more cell after
    // its own to match.
    page += cell(QStringLiteral("th"), QStringLiteral("counted"), headingStyle) + QStringLiteral("</tr>");
    for (const auto &row : table.rows) {
        // An empty style makes cell() leave the attribute out, so counted rows take the page's
        // normal colour.
        const QString style = row.counted ? QString() : QStringLiteral("color: %1;").arg(notCountedColor);
        page += QStringLiteral("<tr>");
        for (const QString &text : row.cells)
            page += cell(QStringLiteral("td"), text, style);
        // A row left out of the count shows its reason, as in "no: " followed by the text, in
        // italics. Its style already ends in a semicolon, so the italic rule can simply be
        // appended.
        page += row.counted ? cell(QStringLiteral("td"), QStringLiteral("yes"))
                            : cell(QStringLiteral("td"), QStringLiteral("no: ") + row.reason,
                                   style + QStringLiteral(" font-style: italic;"));
        page += QStringLiteral("</tr>");
    }
    page += QStringLiteral("</table>");
}

} // namespace

QString html(const RatingRecord &record)
{
    QString page = QStringLiteral("<html><body>");
    // A worksheet opened for a new producer has not been recalculated yet.
    if (record.figures.isEmpty() && !record.display)
        return page + QStringLiteral("<h2>Calculation</h2><p>No recalculation yet.</p></body></html>");
    page += QStringLiteral("<h2>Calculation</h2><p>%1</p>").arg(escaped(RatingRecordLayout::startingPoint(record)));

    for (const auto &table : RatingRecordLayout::walkTables(record))
        appendWalk(page, table);

    page += QStringLiteral("<h3>Lookups</h3>") + wideTableStart + QStringLiteral("<tr>");
    // The five headings stand for the five cells each lookup adds below; a change to one list
    // needs the same change in the other, in the same order.
    for (const char *heading : {"no.", "looked for", "in", "with", "matched"})
        page += cell(QStringLiteral("th"), QLatin1String(heading), headingStyle);
    page += QStringLiteral("</tr>");
    for (const RatingRecord::Lookup &lookup : record.lookups) {
        page += QStringLiteral("<tr>") + cell(QStringLiteral("td"), QString::number(lookup.number))
                + cell(QStringLiteral("td"), lookup.soughtFor + QStringLiteral(", into ") + lookup.figure)
                + cell(QStringLiteral("td"), lookup.source)
                + cell(QStringLiteral("td"), RatingRecordLayout::conditionsText(lookup))
                + cell(QStringLiteral("td"), RatingRecordLayout::matchText(lookup)) + QStringLiteral("</tr>");
    }
    page += QStringLiteral("</table>");

    page += QStringLiteral("<h3>Figures</h3>");
    // Each group gets its own heading and table, so a step's figures stay together; these tables
    // have no header row.
    for (const auto &group : RatingRecordLayout::figureGroups(record)) {
        page += QStringLiteral("<h4>%1</h4>").arg(escaped(group.step)) + wideTableStart;
        for (const RatingRecord::Figure &figure : group.figures)
            page += QStringLiteral("<tr>") + cell(QStringLiteral("td"), figure.name)
                    + cell(QStringLiteral("td"), figure.formula) + QStringLiteral("</tr>");
        page += QStringLiteral("</table>");
    }

    // A record can have figures but no display, in which case the page ends after the figures.
    // Within the result, the heading and the suggested rate are written regardless, the other two
    // paragraphs only when their values are set.
    if (record.display) {
        page += QStringLiteral("<h3>Result</h3><p>%1</p><p>%2</p>")
                    .arg(escaped(RatingRecordLayout::displayHeading(record)),
                         escaped(record.display->suggested_rate));
        if (record.display->t_yield_t)
            page += QStringLiteral("<p>%1</p>").arg(escaped(*record.display->t_yield_t));
        if (record.display->aph_t)
            page += QStringLiteral("<p>APH %1</p>").arg(escaped(*record.display->aph_t));
    }
    page += QStringLiteral("</body></html>");
    return page;
}

} // namespace CalculationPage
