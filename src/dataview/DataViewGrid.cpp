/*
 * Stacks a header band, the table, a summary line where one is needed and a footer band in one
 * column. The table reads the buffer through a model made here, while the bands get the buffer
 * itself. Committing, the open editor and field positions are answered by the table, and its row
 * clicks leave as this widget's own signals.
 */
#include "dataview/DataViewGrid.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewSummaryLine.h"
#include "dataview/DataViewTableView.h"
#include "dataview/DataViewTextBand.h"

#include <QVBoxLayout>

#include <algorithm>

// m_table is built from *m_model, so m_model must stay declared before it in the class.
DataViewGrid::DataViewGrid(DataViewBuffer &buffer, QWidget *parent)
    : DataViewWidget(buffer, parent), m_model(new DataViewModel(buffer, this)),
      m_table(new DataViewTableView(*m_model, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DataViewTextBand(buffer, DataViewTextObject::Band::Header, this));
    layout->addWidget(m_table, 1);
    const QList<DataViewTextObject> &objects = buffer.definition().textObjects;
    const bool hasSummary = !buffer.definition().totals.isEmpty()
                            || std::any_of(objects.begin(), objects.end(), [](const DataViewTextObject &object) {
                                   return object.band == DataViewTextObject::Band::Summary;
                               });
    // One total or one summary caption is enough; otherwise m_summary stays null.
    if (hasSummary) {
        m_summary = new DataViewSummaryLine(*m_table, this);
        layout->addWidget(m_summary);
    }
    m_footer = new DataViewTextBand(buffer, DataViewTextObject::Band::Footer, this);
    layout->addWidget(m_footer);
    setFocusProxy(m_table);
    connect(m_table, &DataViewTableView::rowClicked, this, &DataViewWidget::clicked);
    connect(m_table, &DataViewTableView::rowDoubleClicked, this, &DataViewWidget::doubleClicked);
}

bool DataViewGrid::acceptText()
{
    return m_table->acceptText();
}

QWidget *DataViewGrid::activeEditor() const
{
    return m_table->activeEditor();
}

QWidget *DataViewGrid::rowArea() const
{
    return m_table->viewport();
}

QRect DataViewGrid::fieldRect(long row, const QString &field) const
{
    const int column = m_model->fieldColumn(field);
    if (column < 0 || m_table->isColumnHidden(column))
        return {};
    // Buffer rows count from 1 and model rows from 0, so row 3 is looked up as model row 2.
    return m_table->visualRect(m_model->index(int(row - 1), column));
}
