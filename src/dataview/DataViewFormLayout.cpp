/*
 * Computes the block of caption and value rectangles that is drawn for each row. The shown fields
 * are put in order, the widest caption and the widest value set one common pair size, and the
 * pairs then flow left to right and down. Widths come from the font and the column definitions,
 * not from the data, so the layout does not depend on the rows.
 */
#include "dataview/DataViewFormLayout.h"

#include "data/DataViewBuffer.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

const int margin = 8;
const int gap = 16;
const int captionPadding = 8;
const int valuePadding = 10;
const int linePadding = 8;
const int shortestValueCharacters = 10;
const int longestValueCharacters = 30;
const QString numberSample = QStringLiteral("-99999999.99");
const QString yearSample = QStringLiteral("99999");

// Tab orders of 2, 0 and 1 for fields 0, 1 and 2 give the sequence 2, 0, 1: the field without a
// tab order goes last.
QList<int> shownFields(const DataViewBuffer &buffer)
{
    const QList<DataViewField> &fields = buffer.definition().fields;
    QList<int> inTabOrder;
    QList<int> outside;
    for (int i = 0; i < fields.size(); ++i) {
        if (!buffer.isVisible(fields.at(i).name))
            continue;
        (fields.at(i).tabOrder > 0 ? inTabOrder : outside) << i;
    }
    // The stable sort keeps definition order between fields with equal tab order.
    std::stable_sort(inTabOrder.begin(), inTabOrder.end(),
                     [&](int a, int b) { return fields.at(a).tabOrder < fields.at(b).tabOrder; });
    return inTabOrder + outside;
}

int valueWidth(const DataViewBuffer &buffer, const DataViewField &field, const QFontMetrics &metrics)
{
    const DataViewColumn *column = buffer.definition().column(field.name);
    if (column && column->type == DataViewColumn::Type::Year)
        return metrics.horizontalAdvance(yearSample);
    // A field without a column, or with a column that is not text, is measured by running the
    // sample through its own display format, so whatever the format adds is counted.
    if (!column || column->type != DataViewColumn::Type::Text)
        return metrics.horizontalAdvance(
            DisplayFormat(field.displayFormat).apply(Decimal::fromString(numberSample)).text);
    int characters = column->width > 0 ? column->width : longestValueCharacters;
    if (field.editStyle.kind == DataViewEditStyle::Kind::EditMask)
        characters = int(field.editStyle.mask.size()) + 2;
    // A mask of 5 characters asks for 7 and is raised to 10; a text column of 80 is cut to 30.
    return metrics.averageCharWidth() * std::clamp(characters, shortestValueCharacters, longestValueCharacters);
}

} // namespace

DataViewFormLayout DataViewFormLayout::arrange(const DataViewBuffer &buffer, const QFontMetrics &metrics, int width)
{
    const QList<DataViewField> &fields = buffer.definition().fields;
    const QList<int> shown = shownFields(buffer);
    int captionWidth = 0;
    int fieldWidth = 0;
    for (int i : shown) {
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(fields.at(i).caption));
        fieldWidth = std::max(fieldWidth, valueWidth(buffer, fields.at(i), metrics));
    }
    captionWidth += captionPadding;
    fieldWidth += valuePadding;
    const int pairWidth = captionWidth + fieldWidth;
    // The last pair needs no gap after it, so one gap is added to the width: for 600 and pairs of
    // 180, (600 - 16 + 16) / 196 gives 3. The minimum of 1 also keeps the divisions below valid in
    // a very narrow view.
    const int perLine = std::max(1, (width - 2 * margin + gap) / (pairWidth + gap));
    const int lineHeight = metrics.height() + linePadding;

    DataViewFormLayout layout;
    for (int n = 0; n < shown.size(); ++n) {
        const int left = margin + (n % perLine) * (pairWidth + gap);
        const int top = margin / 2 + (n / perLine) * lineHeight;
        layout.m_placements << Placement{shown.at(n), QRect(left, top, captionWidth, lineHeight - 2),
                                         QRect(left + captionWidth, top + 1, fieldWidth, lineHeight - 4)};
    }
    // Rounds up: 7 fields at 3 per line give 9 / 3 = 3 lines.
    const int lines = int(shown.size() + perLine - 1) / perLine;
    // The view divides by this height, so it must stay above zero.
    layout.m_blockHeight = std::max(1, lines * lineHeight + margin);
    // Each pair is counted with a gap and the last gap is taken off: 3 pairs of 180 give 16 + 588
    // - 16 = 588.
    layout.m_blockWidth = 2 * margin + std::min<int>(perLine, int(shown.size())) * (pairWidth + gap) - gap;
    return layout;
}

const DataViewFormLayout::Placement *DataViewFormLayout::placement(int field) const
{
    for (const Placement &p : m_placements) {
        if (p.field == field)
            return &p;
    }
    return nullptr;
}

const DataViewFormLayout::Placement *DataViewFormLayout::placementAt(const QPoint &inBlock) const
{
    for (const Placement &p : m_placements) {
        if (p.value.contains(inBlock) || p.caption.contains(inBlock))
            return &p;
    }
    return nullptr;
}
