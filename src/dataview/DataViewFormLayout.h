#pragma once

#include <QList>
#include <QRect>

class DataViewBuffer;
class QFontMetrics;

// Where the captions and fields of one form block go. Every row of a form is
// drawn as the same block, so one layout serves all rows: the shown fields
// (in tab order, then the fields outside the tab order in definition order)
// flow into as many caption/field pairs per line as the width allows.
// Rectangles are relative to the block's top left corner.
class DataViewFormLayout
{
public:
    struct Placement
    {
        int field = -1; // index into the definition's fields
        QRect caption;
        QRect value;
    };

    DataViewFormLayout() = default;
    static DataViewFormLayout arrange(const DataViewBuffer &buffer, const QFontMetrics &metrics, int width);

    const QList<Placement> &placements() const { return m_placements; }
    const Placement *placement(int field) const;
    // The placement whose caption or value is at the point, nullptr when none.
    const Placement *placementAt(const QPoint &inBlock) const;
    int blockHeight() const { return m_blockHeight; }
    int blockWidth() const { return m_blockWidth; }

private:
    QList<Placement> m_placements;
    int m_blockHeight = 1;
    int m_blockWidth = 0;
};
