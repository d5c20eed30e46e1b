/*
 * Stacks a header text band, the scrolling form view and a footer text band in one widget, and
 * answers the DataViewWidget calls by passing them to the view. The model is built before the view
 * because the view takes a reference to it.
 */
#include "dataview/DataViewForm.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewTextBand.h"

#include <QVBoxLayout>

DataViewForm::DataViewForm(DataViewBuffer &buffer, QWidget *parent)
    : DataViewWidget(buffer, parent), m_model(new DataViewModel(buffer, this)),
      m_view(new DataViewFormView(*m_model, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DataViewTextBand(buffer, DataViewTextObject::Band::Header, this));
    // The stretch factor gives the spare height to the rows.
    layout->addWidget(m_view, 1);
    layout->addWidget(new DataViewTextBand(buffer, DataViewTextObject::Band::Footer, this));
    // Focus given to the form lands on the view, which handles the keys.
    setFocusProxy(m_view);
    connect(m_view, &DataViewFormView::rowClicked, this, &DataViewWidget::clicked);
    connect(m_view, &DataViewFormView::rowDoubleClicked, this, &DataViewWidget::doubleClicked);
}

bool DataViewForm::acceptText()
{
    return m_view->acceptText();
}

QWidget *DataViewForm::activeEditor() const
{
    return m_view->activeEditor();
}

QWidget *DataViewForm::rowArea() const
{
    return m_view->viewport();
}

QRect DataViewForm::fieldRect(long row, const QString &field) const
{
    return m_view->fieldRect(row, field);
}
