/*
 * Writes a recorded recalculation as one string, from the heading down to the display decision.
 * RatingRecordLayout supplies the titles, cells and groups; the code here adds the numbering,
 * indents and column alignment. The record is only read, and the sections are appended to the
 * string in the order they appear.
 */
#include "rating/RatingRecordText.h"

#include "rating/RatingRecordLayout.h"

#include <QList>

#include <algorithm>

namespace {

// Cells padded to their column's width, two spaces apart, and the reason a
// row did not count after them.
void appendTable(QString &out, const RatingRecordLayout::WalkTable &table)
{
    // There is one width per heading, and the rows then widen them. A row may therefore have fewer
    // cells than the header but not more, or the index would run past the list.
    QList<qsizetype> widths;
    for (const QString &heading : table.header)
        widths << heading.size();
    for (const auto &row : table.rows) {
        for (qsizetype i = 0; i < row.cells.size(); ++i)
            widths[i] = std::max(widths[i], row.cells.at(i).size());
    }
    // Pads each cell to its column and adds two spaces: in a column three wide, "10" takes five
    // characters in all. The tail is not padded, so a long reason does not widen the table.
    auto line = [&](const QStringList &cells, const QString &tail) {
        QString text = QStringLiteral("  ");
        for (qsizetype i = 0; i < cells.size(); ++i)
            text += cells.at(i).leftJustified(widths.at(i)) + QStringLiteral("  ");
        text += tail;
        // Trimming removes the padding at the end of the line but also the indent, which is put
        // back. The columns stay aligned only because the first cell, a row number or its heading,
        // is never blank.
        out += text.trimmed().prepend(QStringLiteral("  ")) + QLatin1Char('\n');
    };
    line(table.header, QStringLiteral("counted"));
    for (const auto &row : table.rows)
        line(row.cells, row.counted ? QStringLiteral("yes") : QStringLiteral("no: ") + row.reason);
}

} // namespace

QString ratingRecordText(const RatingRecord &record)
{
    // The program's own names stand in brackets after the words.
    auto named = [](const QString &words, const QString &names) {
        // Empty names drop the brackets too, so a lookup that matched nothing prints just "found:
        // no row".
        return names.isEmpty() ? words : QStringLiteral("%1  [%2]").arg(words, names);
    };
    const QString producer = RatingRecordLayout::producerTitle(record);
    QString out = producer.isEmpty() ? QStringLiteral("Calculation\n")
                                     : QStringLiteral("Calculation for %1\n").arg(producer);
    out += RatingRecordLayout::startingPoint(record) + QLatin1Char('\n');

    const auto walks = RatingRecordLayout::walkTables(record);
    for (qsizetype i = 0; i < walks.size(); ++i) {
        out += QStringLiteral("\nWalk %1: %2\n").arg(i + 1).arg(walks.at(i).title);
        if (walks.at(i).rows.isEmpty())
            out += QStringLiteral("  no rows\n");
        else
            appendTable(out, walks.at(i));
    }

    out += QStringLiteral("\nLookups\n");
    for (const RatingRecord::Lookup &lookup : record.lookups) {
        out += QStringLiteral("  %1. ").arg(lookup.number) + named(lookup.soughtFor, lookup.figure) + QLatin1Char('\n');
        out += QStringLiteral("     ")
               + named(QStringLiteral("looked for: ") + RatingRecordLayout::conditionsText(lookup), lookup.source)
               + QLatin1Char('\n');
        out += QStringLiteral("     ")
               + named(QStringLiteral("found: ") + RatingRecordLayout::matchValue(lookup),
                       RatingRecordLayout::matchRow(lookup))
               + QLatin1Char('\n');
    }

    out += QStringLiteral("\nFigures\n");
    for (const auto &group : RatingRecordLayout::figureGroups(record)) {
        out += QStringLiteral("  ") + named(group.title, group.step) + QLatin1Char('\n');
        // The line shows the formula and not figure.value, so a formula has to spell out its own
        // result for the reader to see it.
        for (const RatingRecord::Figure &figure : group.figures)
            out += QStringLiteral("    ") + named(figure.formula, figure.name) + QLatin1Char('\n');
    }

    // The display part is optional; a record that has none ends after the figures.
    if (record.display) {
        const RatingRecord::Display &display = *record.display;
        // The bracket holds the branch and the figures its test read, for example "branch 2:
        // ii_curr_plt_cnt"; the colon is left out when no figures are named.
        QString names = QStringLiteral("branch %1").arg(display.branch);
        if (!display.figures.isEmpty())
            names += QStringLiteral(": ") + display.figures.join(QStringLiteral(", "));
        out += QLatin1Char('\n') + named(QStringLiteral("Result: ") + display.reason, names) + QLatin1Char('\n');
        out += QStringLiteral("  ") + named(QStringLiteral("rate line: ") + display.suggested_rate,
                                           QStringLiteral("suggested_rate"))
               + QLatin1Char('\n');
        if (display.t_yield_t)
            out += QStringLiteral("  ") + named(QStringLiteral("T-yield line: ") + *display.t_yield_t,
                                               QStringLiteral("t_yield_t"))
                   + QLatin1Char('\n');
        if (display.aph_t)
            out += QStringLiteral("  ") + named(QStringLiteral("APH: ") + *display.aph_t, QStringLiteral("aph_t"))
                   + QLatin1Char('\n');
    }
    return out;
}
