/*
 * Turns a menu's table into live actions and, separately, puts its button actions on a toolbar.
 * The build walks the items once, opening a drop-down at each menu-bar item and filling it until
 * the next, while items with an icon are collected for the toolbar. Clicks carry the table entry
 * itself to the caller's function, so no command is interpreted here.
 */
#include "app/MenuBuilder.h"

#include "app/MenuDefinitions.h"
#include "shell/SheetMenu.h"
#include "app/ToolbarIcon.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace {

// Buttons follow menu order; an item with a toolbar order takes that place.
QList<QAction *> toolbarOrder(const QList<QPair<const MenuItemDefinition *, QAction *>> &buttons)
{
    // Unplaced buttons go in first, so that a place counts in the finished row. In m_main, Load
    // New Rates has order 2: the first pass gives Exit, Select Producer and so on, then it is
    // inserted at index 1, right after Exit.
    QList<QAction *> ordered;
    for (const auto &[item, action] : buttons) {
        if (item->toolbarOrder == 0)
            ordered << action;
    }
    for (const auto &[item, action] : buttons) {
        // An order beyond the end is cut to the list size, which appends the button instead of
        // inserting out of range.
        if (item->toolbarOrder > 0)
            ordered.insert(std::min<qsizetype>(item->toolbarOrder - 1, ordered.size()), action);
    }
    return ordered;
}

} // namespace

SheetMenu *MenuBuilder::build(const QString &menuName, const Run &run, QObject *parent)
{
    const MenuDefinition *definition = MenuDefinitions::find(menuName);
    if (!definition)
        return nullptr;
    auto *menu = new SheetMenu(menuName, parent);
    QMenu *dropDown = nullptr;
    QList<QPair<const MenuItemDefinition *, QAction *>> buttons;
    for (const MenuItemDefinition &item : definition->items) {
        if (!item.dropDown) {
            dropDown = menu->addMenuBarItem(item.name, item.text);
            if (!item.toolTip.isEmpty())
                dropDown->menuAction()->setToolTip(item.toolTip);
            continue;
        }
        // Needs a menu-bar item earlier in the table; until one is met dropDown is null.
        QAction *action = dropDown->addAction(item.text);
        menu->addItem(item.name, action);
        if (!item.toolTip.isEmpty())
            action->setToolTip(item.toolTip);
        if (!item.iconName.isEmpty()) {
            action->setIcon(ToolbarIcon::find(item.iconName, item.fallbackPixmap));
            action->setIconVisibleInMenu(false);
            buttons.append({&item, action});
        }
        // The item is captured by reference, which relies on find() returning definitions that
        // live in a static list. The function is copied, and the connection ends with the menu.
        QObject::connect(action, &QAction::triggered, menu, [run, &item] { run(item); });
    }
    menu->setToolbarItems(toolbarOrder(buttons));
    return menu;
}

void MenuBuilder::addButtons(QToolBar *toolbar, const QList<QAction *> &items)
{
    for (QAction *action : items) {
        toolbar->addAction(action);
        QWidget *button = toolbar->widgetForAction(action);
        button->setObjectName(action->objectName());
        // An icon-only button is read out by the text its tool-tip shows.
        button->setAccessibleName(action->toolTip());
    }
}
