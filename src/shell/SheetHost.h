#pragma once

#include <QString>

class QAction;
class QStatusBar;
class Sheet;

// What the frame offers its sheets: the items of its own menu, its status
// line, opening further sheets and arranging them. The frame implements it;
// window tests give a sheet a stand-in.
class SheetHost
{
public:
    virtual ~SheetHost() = default;

    // An item of the frame's own menu m_main by its name, nullptr when none.
    virtual QAction *mainMenuItem(const QString &name) const = 0;
    virtual QStatusBar *statusLine() const = 0;
    // Opens a new instance of the named window class as a sheet, with the
    // window list under the menu-bar item at `windowListPosition` (from 1) of
    // the sheet's own menu; nullptr when the class is unknown.
    virtual Sheet *openSheet(const QString &windowClass, int windowListPosition) = 0;
    virtual void cascade() = 0;
};
