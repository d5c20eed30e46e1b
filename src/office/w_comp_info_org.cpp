/*
 * Builds the company entry window around a form and a Save button, and puts a row into the form's
 * buffer before the window is first shown. A click on Save is posted back to the window rather
 * than run inside the click, and ue_save closes the window once the form reports success.
 */
#include "office/w_comp_info_org.h"

#include "data/DataViewBuffer.h"
#include "office/WindowPlacement.h"
#include "office/dw_company_info.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

w_comp_info_org::w_comp_info_org(Connection &sqlca, QWidget *parent)
    : QWidget(parent, Qt::Window), m_form(new dw_company_info(sqlca, this)),
      cb_save(new QPushButton(QStringLiteral("Save"), this))
{
    setObjectName(QStringLiteral("w_comp_info_org"));
    setWindowTitle(QStringLiteral("Enter Your Company Information"));
    cb_save->setObjectName(QStringLiteral("cb_save"));
    cb_save->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cb_save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form, 1);
    layout->addLayout(buttons);
    resize(560, 270);

    // The save runs once the click has been handled.
    connect(cb_save, &QPushButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, &w_comp_info_org::ue_save, Qt::QueuedConnection); });

    DataViewBuffer &buffer = m_form->buffer();
    // The order matters: the row has to exist before it can be made current. Rows count from 1, so
    // rowcount() is also the number of the last row.
    buffer.insertrow(0);
    buffer.setrow(buffer.rowcount());
    buffer.setcolumn(1);
    setFocusProxy(m_form);
}

void w_comp_info_org::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can come more than once, for instance after the window was hidden. Centring on
    // the first alone keeps a position the operator has since chosen.
    if (m_placed)
        return;
    m_placed = true;
    centerOverParent(this);
}

void w_comp_info_org::ue_save()
{
    if (m_form->save())
        close();
}
