#include "RatingRecordText.h"

#include "RatingRecordLayout.h"

#include <QList>

#include <algorithm>

namespace {

// Cells padded to their column's width, two spaces apart, and the reason a
// row did not count after them.
void appendTable(QString &out, const RatingRecordLayout::WalkTable &table)
{
    QList<qsizetype> widths;
    for (const QString &heading : table.header)
        widths << heading.size();
    for (const auto &row : table.rows) {
        for (qsizetype i = 0; i < row.cells.size(); ++i)
            widths[i] = std::max(widths[i], row.cells.at(i).size());
    }
    auto line = [&](const QStringList &cells, const QString &tail) {
        QString text = QStringLiteral("  ");
        for (qsizetype i = 0; i < cells.size(); ++i)
            text += cells.at(i).leftJustified(widths.at(i)) + QStringLiteral("  ");
        text += tail;
        out += text.trimmed().prepend(QStringLiteral("  ")) + QLatin1Char('\n');
    };
    line(table.header, QStringLiteral("counted"));
    for (const auto &row : table.rows)
        line(row.cells, row.counted ? QStringLiteral("yes") : QStringLiteral("no: ") + row.reason);
}

} // namespace

QString ratingRecordText(const RatingRecord &record)
{
    QString out = RatingRecordLayout::startingPoint(record) + QLatin1Char('\n');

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
        out += QStringLiteral("  %1. %2, into %3\n").arg(lookup.number).arg(lookup.soughtFor, lookup.figure);
        out += QStringLiteral("     looked for in %1: %2\n")
                   .arg(lookup.source, RatingRecordLayout::conditionsText(lookup));
        out += QStringLiteral("     matched %1\n").arg(RatingRecordLayout::matchText(lookup));
    }

    out += QStringLiteral("\nFigures\n");
    for (const auto &group : RatingRecordLayout::figureGroups(record)) {
        out += QStringLiteral("  %1\n").arg(group.step);
        for (const RatingRecord::Figure &figure : group.figures)
            out += QStringLiteral("    %1: %2\n").arg(figure.name, figure.formula);
    }

    if (record.display) {
        out += QStringLiteral("\nResult, ") + RatingRecordLayout::displayHeading(record) + QLatin1Char('\n');
        out += QStringLiteral("  suggested_rate: %1\n").arg(record.display->suggested_rate);
        if (record.display->t_yield_t)
            out += QStringLiteral("  t_yield_t: %1\n").arg(*record.display->t_yield_t);
        if (record.display->aph_t)
            out += QStringLiteral("  aph_t: %1\n").arg(*record.display->aph_t);
    }
    return out;
}
