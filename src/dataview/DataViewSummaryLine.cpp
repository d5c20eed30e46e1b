/*
 * Paints a single line of totals and captions beneath a table view, lined up with that view's
 * columns. placeItems decides which model column carries which item, at construction and again on
 * each visibility change, and stores no more than column numbers and names. Texts, colours and
 * rectangles are looked up in the buffer and the header at the moment of painting or asking, so a
 * changed value, width or scroll position needs just a repaint.
 */
#include "dataview/DataViewSummaryLine.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewTableView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

DataViewSummaryLine::DataViewSummaryLine(DataViewTableView &table, QWidget *parent) : QWidget(parent), m_table(table)
{
    DataViewBuffer &buffer = table.dataViewModel().buffer();
    placeItems();
    const auto repaint = [this] { update(); };
    connect(&buffer, &DataViewBuffer::itemChanged, this, repaint);
    connect(&buffer, &DataViewBuffer::rowInserted, this, repaint);
    connect(&buffer, &DataViewBuffer::rowRemoved, this, repaint);
    connect(&buffer, &DataViewBuffer::resetDone, this, repaint);
    connect(&buffer, &DataViewBuffer::textChanged, this, repaint);
    // Visibility decides which columns are free and whether a caption is shown at all, so the
    // items must be placed anew before the repaint. The other signals leave the placement as it
    // is.
    connect(&buffer, &DataViewBuffer::visibilityChanged, this, [this] {
        placeItems();
        update();
    });
    QHeaderView *header = table.horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(table.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void DataViewSummaryLine::placeItems()
{
    const DataViewModel &model = m_table.dataViewModel();
    const DataViewBuffer &buffer = model.buffer();
    const DataViewDefinition &definition = buffer.definition();
    m_items.clear();
    QList<int> free;
    for (int column = 0; column < model.columnCount(); ++column) {
        if (buffer.isVisible(model.field(column).name))
            free << column;
    }
    // removeOne both tests for a free column and claims it, so a column never gets two items. For
    // an unknown field fieldColumn gives -1, which is not in the list, and the item is left out,
    // as it is for a hidden column.
    for (const DataViewTotal &total : definition.totals) {
        const int column = model.fieldColumn(total.column);
        if (free.removeOne(column))
            m_items << Item{column, total.name, {}};
    }
    // Captions come after the totals and get what is left: with a total and a caption both on
    // column 3, the total claims it and the caption is dropped.
    for (const DataViewTextObject &caption : definition.textObjects) {
        if (caption.band != DataViewTextObject::Band::Summary || !buffer.isVisible(caption.name))
            continue;
        const int column = model.fieldColumn(caption.column);
        if (free.removeOne(column))
            m_items << Item{column, {}, caption.name};
    }
}

const DataViewSummaryLine::Item *DataViewSummaryLine::itemUnder(const QString &field) const
{
    const int column = m_table.dataViewModel().fieldColumn(field);
    for (const Item &item : m_items) {
        if (item.column == column)
            return &item;
    }
    return nullptr;
}

QString DataViewSummaryLine::itemText(const Item &item) const
{
    const DataViewBuffer &buffer = m_table.dataViewModel().buffer();
    return item.total.isEmpty() ? buffer.text(item.object) : buffer.totaldisplay(item.total).text;
}

QRect DataViewSummaryLine::itemRect(const Item &item) const
{
    const QHeaderView *header = m_table.horizontalHeader();
    // The section position already allows for scrolling. With the cells starting at 20 and a
    // section at 100 the item starts at 120; scrolled 30 further it starts at 90.
    const int left = viewportLeft() + header->sectionViewportPosition(item.column);
    return QRect(left, 0, header->sectionSize(item.column), height());
}

int DataViewSummaryLine::viewportLeft() const
{
    // The way through global coordinates works wherever the two widgets sit in the window, as
    // neither has to be the other's parent.
    return mapFromGlobal(m_table.viewport()->mapToGlobal(QPoint(0, 0))).x();
}

QString DataViewSummaryLine::textUnder(const QString &field) const
{
    const Item *item = itemUnder(field);
    return item ? itemText(*item) : QString();
}

QRect DataViewSummaryLine::rectUnder(const QString &field) const
{
    const Item *item = itemUnder(field);
    return item ? itemRect(*item) : QRect();
}

bool DataViewSummaryLine::isRedUnder(const QString &field) const
{
    const Item *item = itemUnder(field);
    return item && !item->total.isEmpty() && m_table.dataViewModel().buffer().totaldisplay(item->total).red;
}

QSize DataViewSummaryLine::sizeHint() const
{
    return QSize(m_table.sizeHint().width(), fontMetrics().height() + 10);
}

QSize DataViewSummaryLine::minimumSizeHint() const
{
    // A minimum width of 0 keeps this line from setting a lower limit to how narrow the grid can
    // be made.
    return QSize(0, sizeHint().height());
}

void DataViewSummaryLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect viewport(viewportLeft(), 0, m_table.viewport()->width(), height());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(viewport.topLeft(), viewport.topRight());
    // Clipping keeps the item of a half-scrolled column from painting beyond the grid's cells.
    painter.setClipRect(viewport);
    const DataViewModel &model = m_table.dataViewModel();
    for (const Item &item : m_items) {
        const QRect cell = itemRect(item).adjusted(4, 1, -4, 0);
        const bool red = !item.total.isEmpty() && model.buffer().totaldisplay(item.total).red;
        painter.setPen(red ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        const Qt::Alignment alignment = model.isNumber(item.column) ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(cell, int(alignment | Qt::AlignVCenter), itemText(item));
    }
}
