#include "office/w_agency_info.h"

#include "data/BufferSave.h"
#include "office/CompanyCode.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewWidget.h"
#include "data/Definitions.h"

#include <QVBoxLayout>

w_agency_info::w_agency_info(Connection &sqlca, SheetHost *host, QWidget *parent)
    : Sheet(sqlca, host, parent), m_buffer(std::make_unique<DataViewBuffer>(Definitions::d_agency_info()))
{
    setObjectName(windowClass());
    setWindowTitle(QStringLiteral("Enter Agency Information"));

    m_buffer->settransobject(sqlca);
    m_buffer->setOwner(this);
    DataViewBuffer *idwc_state_abbrev = m_buffer->getchild(QStringLiteral("agency_state"));
    idwc_state_abbrev->retrieve();
    m_buffer->retrieve();
    fillMissingCompanyCodes();

    dw_agency_info = DataViewWidget::create(*m_buffer, this);
    dw_agency_info->setObjectName(QStringLiteral("dw_agency_info"));
    dw_agency_info->setAccessibleName(QStringLiteral("Agencies"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dw_agency_info);
    setFocusProxy(dw_agency_info);
}

// The control goes before the buffer it presents.
w_agency_info::~w_agency_info()
{
    delete dw_agency_info;
}

QSize w_agency_info::sizeHint() const
{
    return {720, 460};
}

// Agencies stored without a company code get the company's and are written
// at once, uncommitted: the next save anywhere in the program commits them.
// A code already present, even an empty one, is left as it is.
void w_agency_info::fillMissingCompanyCodes()
{
    const long li_rowcount = m_buffer->rowcount();
    const QString ls_company_cd = companyCode(sqlca());
    bool filled = false;
    for (long row = li_rowcount; row >= 1; --row) {
        if (m_buffer->getitem(row, QStringLiteral("company_cd")).isNull()) {
            m_buffer->setitem(row, QStringLiteral("company_cd"), ls_company_cd);
            filled = true;
        }
    }
    if (filled)
        m_buffer->update();
}

void w_agency_info::ue_insertrow()
{
    dw_agency_info->setFocus();
    const long ll_newrow = m_buffer->insertrow(0);
    m_buffer->scrolltorow(ll_newrow);
    m_buffer->setitem(ll_newrow, QStringLiteral("company_cd"), companyCode(sqlca()));
    m_buffer->setcolumn(1);
}

void w_agency_info::ue_deleterow()
{
    if (m_buffer->deleterow(0) == 1)
        m_buffer->setcolumn(1);
}

void w_agency_info::ue_save()
{
    if (!dw_agency_info->acceptText())
        return;
    saveBuffers(sqlca(), {m_buffer.get()});
}
