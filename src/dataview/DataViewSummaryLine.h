#pragma once

#include <QWidget>

class DataViewTableView;

// The summary line under a data view grid: each total of the definition
// under the column it sums, and the summary captions (text objects of the
// summary band) under the columns that have no total, taken from the right,
// where the figure of a row belongs (the APH caption of the crop history
// sits under the yield). It follows the grid's columns as they are resized,
// hidden and scrolled, and the buffer's values and texts.
class DataViewSummaryLine : public QWidget
{
    Q_OBJECT

public:
    explicit DataViewSummaryLine(DataViewTableView &table, QWidget *parent = nullptr);

    // What the line shows under a field, and where, in this widget's
    // coordinates; empty when nothing is shown there.
    QString textUnder(const QString &field) const;
    QRect rectUnder(const QString &field) const;
    bool isRedUnder(const QString &field) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Item
    {
        int column;     // model column the item sits under
        QString total;  // name of the total, or empty for a caption
        QString object; // name of the summary text object
    };

    void placeItems();
    const Item *itemUnder(const QString &field) const;
    QString itemText(const Item &item) const;
    QRect itemRect(const Item &item) const;
    // Where the grid's cells start, in this widget's coordinates.
    int viewportLeft() const;

    DataViewTableView &m_table;
    QList<Item> m_items;
};
