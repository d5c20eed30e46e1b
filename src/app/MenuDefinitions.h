#pragma once

#include <QList>
#include <QString>
#include <QStyle>

// What a menu item does when clicked. Every item of every menu is one of these.
enum class MenuCommand {
    MenuBarItem, // holds the drop-down items below it
    OpenSheet,   // a new instance of `target` as a sheet, window list at `windowListPosition`
    OpenWindow,  // the single shared instance of `target`, stand-alone (w_version modal)
    PostToSheet, // posts the event `target` to the sheet that owns the menu
    Arrange,     // cascades the sheets
    Help,        // the help window at its contents page
    Exit,        // closes the frame
};

// One item of a menu, as the menu tables give it.
struct MenuItemDefinition
{
    QString name;    // "m_print"
    QString text;    // "Print WorkSheet", with "&" before the access letter
    bool dropDown;   // a drop-down item of the menu-bar item before it
    MenuCommand command;
    QString target;  // window class or event name
    int windowListPosition = 0;
    QString toolTip = {};
    // A toolbar button when iconName is set: a freedesktop standard icon name
    // and Qt's standard pixmap where the theme lacks it.
    QString iconName = {};
    QStyle::StandardPixmap fallbackPixmap = QStyle::SP_CustomBase;
    int toolbarOrder = 0; // 0: menu order; n: the n-th button
};

struct MenuDefinition
{
    QString name; // "m_main"
    QList<MenuItemDefinition> items;
};

namespace MenuDefinitions {

// The definition of the named menu, nullptr when there is none.
const MenuDefinition *find(const QString &menuName);

} // namespace MenuDefinitions
