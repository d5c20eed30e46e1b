#include "shell/SheetMenu.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>

SheetMenu::SheetMenu(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

QMenu *SheetMenu::addMenuBarItem(const QString &itemName, const QString &text)
{
    auto *menu = new QMenu(text);
    menu->setObjectName(itemName);
    // Read out as shown, without the access letter's marker.
    menu->setAccessibleName(QString(text).remove(QRegularExpression(QStringLiteral("&(?!&)"))));
    // The menu has no parent widget; this instance ends its life.
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    m_menuBarItems << menu;
    m_items.insert(itemName, menu->menuAction());
    return menu;
}

void SheetMenu::addItem(const QString &itemName, QAction *action)
{
    action->setObjectName(itemName);
    m_items.insert(itemName, action);
}

QAction *SheetMenu::item(const QString &itemName) const
{
    return m_items.value(itemName, nullptr);
}
