/*
 * Wraps the company form in a sheet and passes focus and saving on to it. The form is a child
 * widget, so Qt deletes it with the sheet.
 */
#include "office/w_comp_info.h"

#include "office/dw_company_info.h"

#include <QVBoxLayout>

w_comp_info::w_comp_info(Connection &sqlca, SheetHost *host, QWidget *parent)
    : Sheet(sqlca, host, parent), m_form(new dw_company_info(sqlca, this))
{
    setObjectName(windowClass());
    setWindowTitle(QStringLiteral("Company Information"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    setFocusProxy(m_form);
}

QSize w_comp_info::sizeHint() const
{
    return {560, 240};
}

void w_comp_info::ue_save()
{
    m_form->save();
}
