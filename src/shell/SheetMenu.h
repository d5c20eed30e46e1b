#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QMenu;

// One instance of a menu (m_main, m_sheet_producer, ...): its menu-bar items
// in order and its items by name. Every sheet gets its own instance, so a
// sheet that disables one of its items leaves the other sheets' alone.
class SheetMenu : public QObject
{
    Q_OBJECT

public:
    explicit SheetMenu(const QString &name, QObject *parent = nullptr);

    QString name() const { return objectName(); }

    // Adds a menu-bar item; the menu is owned by this instance.
    QMenu *addMenuBarItem(const QString &itemName, const QString &text);
    // Registers an item (a drop-down action) under its name.
    void addItem(const QString &itemName, QAction *action);

    // The item by name ("m_print"), nullptr when the menu has none.
    QAction *item(const QString &itemName) const;
    QList<QMenu *> menuBarItems() const { return m_menuBarItems; }
    // The items that have a toolbar button, in toolbar order.
    QList<QAction *> toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(const QList<QAction *> &items) { m_toolbarItems = items; }

private:
    QList<QMenu *> m_menuBarItems;
    QHash<QString, QAction *> m_items;
    QList<QAction *> m_toolbarItems;
};
