/*
 * Fills a buffer with the state list and the company rows, then lays the control that presents it
 * over the whole widget. Saving goes from the control to the buffer to the database.
 */
#include "office/dw_company_info.h"

#include "data/BufferSave.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewWidget.h"
#include "data/Definitions.h"

#include <QVBoxLayout>

dw_company_info::dw_company_info(Connection &sqlca, QWidget *parent)
    : QWidget(parent), m_sqlca(sqlca), m_buffer(std::make_unique<DataViewBuffer>(Definitions::d_company_info()))
{
    setObjectName(QStringLiteral("dw_company_info"));
    setAccessibleName(QStringLiteral("Company"));
    m_buffer->settransobject(sqlca);
    DataViewBuffer *idwc_state_abbrev = m_buffer->getchild(QStringLiteral("state_abbrev"));
    idwc_state_abbrev->retrieve();
    m_buffer->retrieve();

    m_control = DataViewWidget::create(*m_buffer, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_control);
    setFocusProxy(m_control);
}

// The control goes before the buffer it presents.
dw_company_info::~dw_company_info()
{
    // Left to QWidget, the child control would be deleted only after m_buffer, a member, was
    // already gone.
    delete m_control;
}

bool dw_company_info::save()
{
    if (!m_control->acceptText())
        return false;
    return saveBuffers(m_sqlca, {m_buffer.get()});
}
