#pragma once

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QObject;
class QToolBar;
class SheetMenu;
struct MenuItemDefinition;

// Makes a new instance of a menu from its definition. Every click of an item
// goes to `run`, which carries out the item's command.
namespace MenuBuilder {

using Run = std::function<void(const MenuItemDefinition &item)>;

// nullptr when no menu has that name.
SheetMenu *build(const QString &menuName, const Run &run, QObject *parent = nullptr);
// Puts the buttons of a menu's toolbar items on `toolbar`, each button named
// after its item.
void addButtons(QToolBar *toolbar, const QList<QAction *> &items);

} // namespace MenuBuilder
