/*
 * Centres a window, frame included, on its parent's top-level window; one without a parent stays
 * put.
 */
#include "office/WindowPlacement.h"

#include <QWidget>

void centerOverParent(QWidget *window)
{
    const QWidget *parent = window->parentWidget();
    if (!parent)
        return;
    const QRect over = parent->window()->frameGeometry();
    QRect placed = window->frameGeometry();
    placed.moveCenter(over.center());
    window->move(placed.topLeft());
}
