/*
 * Holds the buffer reference shared by both presentations and builds a grid when the definition
 * asks for one, a form in every other case.
 */
#include "dataview/DataViewWidget.h"

#include "data/DataViewBuffer.h"
#include "dataview/DataViewForm.h"
#include "dataview/DataViewGrid.h"

DataViewWidget::DataViewWidget(DataViewBuffer &buffer, QWidget *parent) : QWidget(parent), m_buffer(buffer) {}

DataViewWidget *DataViewWidget::create(DataViewBuffer &buffer, QWidget *parent)
{
    if (buffer.definition().presentation == DataViewDefinition::Presentation::Grid)
        return new DataViewGrid(buffer, parent);
    return new DataViewForm(buffer, parent);
}
