/*
 * Gives sheets their queued events and their way of closing. A normal close passes through
 * queryClose(), while closeSettled() skips it because the answer was dealt with before.
 */
#include "shell/Sheet.h"

#include "shell/SheetMenu.h"

#include <QCloseEvent>
#include <QMetaObject>

Sheet::Sheet(Connection &sqlca, SheetHost *host, QWidget *parent) : QWidget(parent), m_sqlca(sqlca), m_host(host)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A screen reader names the sheet by the title its frame shows.
    connect(this, &QWidget::windowTitleChanged, this, &QWidget::setAccessibleName);
}

void Sheet::setSheetMenu(SheetMenu *menu)
{
    m_menu = menu;
    if (m_menu)
        m_menu->setParent(this);
}

bool Sheet::post(const char *event)
{
    // Only methods without arguments that the meta-object knows, such as slots, can match; "ue_x"
    // is looked up as "ue_x()".
    const QByteArray signature = QByteArray(event) + "()";
    if (metaObject()->indexOfMethod(signature.constData()) < 0)
        return false;
    return QMetaObject::invokeMethod(this, event, Qt::QueuedConnection);
}

bool Sheet::queryClose()
{
    if (!hasUnsavedChanges())
        return true;
    const CloseAnswer answer = askBeforeClosing();
    return answer != CloseAnswer::Cancel && settleBeforeClosing(answer);
}

bool Sheet::closeSettled()
{
    m_settled = true;
    const bool closed = close();
    // If the close was refused the flag falls back to false, so the next attempt asks again.
    m_settled = closed;
    return closed;
}

void Sheet::closeEvent(QCloseEvent *event)
{
    if (m_settled || queryClose())
        event->accept();
    else
        event->ignore();
}
