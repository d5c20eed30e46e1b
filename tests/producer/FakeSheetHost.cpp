/*
 * Hosts sheets in a real, visible main window, so that tests can drive them with mouse and key
 * events. A sheet is made by class name through the factory or directly as a producer worksheet;
 * both ways end in show, which attaches a menu, puts the sheet in the MDI area, activates it and
 * records it.
 */
#include "FakeSheetHost.h"

#include "data/Globals.h"

#include "shell/Sheet.h"
#include "shell/SheetFactory.h"
#include "shell/SheetMenu.h"
#include "WorksheetDriver.h"
#include "producer/w_producer_farm_info.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

FakeSheetHost::FakeSheetHost(Connection &sqlca)
    : area(new QMdiArea(&window)), selectProducer(new QAction(QStringLiteral("&Select Producer"), &window)),
      m_sqlca(sqlca)
{
    window.setCentralWidget(area);
    window.setStatusBar(new QStatusBar(&window));
    selectProducer->setObjectName(QStringLiteral("m_selectproducer1"));
    window.resize(1280, 900);
    window.show();
    // Simulated typing goes to the focus widget, which needs an active window. A timeout here only
    // warns, and the test goes on.
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the stand-in frame never became active");
}

FakeSheetHost::~FakeSheetHost()
{
    // Sheets first, while the frame's items still exist.
    for (QMdiSubWindow *sub : area->subWindowList())
        delete sub;
}

QAction *FakeSheetHost::mainMenuItem(const QString &name) const
{
    return name == selectProducer->objectName() ? selectProducer : nullptr;
}

QStatusBar *FakeSheetHost::statusLine() const
{
    return window.statusBar();
}

Sheet *FakeSheetHost::openSheet(const QString &windowClass, int windowListPosition)
{
    // Recorded before the factory runs, so a request that yields no sheet is listed too.
    opened << QStringLiteral("%1@%2").arg(windowClass).arg(windowListPosition);
    Sheet *sheet = SheetFactory::make(windowClass, m_sqlca, this);
    if (sheet)
        show(sheet);
    return sheet;
}

w_producer_farm_info *FakeSheetHost::openProducer(const QString &ssn, const QString &state, const QString &county,
                                                  const QString &mailingState)
{
    // Set before the constructor runs, so the new window can already read them; they keep these
    // values after the call.
    gs_ssn_taxid = ssn;
    gs_state_code = state;
    gs_county_code = county;
    gs_state_abbrev = mailingState;
    return adopt(new w_producer_farm_info(m_sqlca, this));
}

SheetMenu *FakeSheetHost::menuFor(const QString &menuName)
{
    auto *menu = new SheetMenu(menuName);
    QMenu *file = menu->addMenuBarItem(QStringLiteral("m_file"), QStringLiteral("&File"));
    // Filled from the same list the print item checks walk, so the names they look up exist here.
    // Other menus get an empty File menu.
    if (menuName == QLatin1String("m_sheet_producer")) {
        for (const auto &[name, caption] : WorksheetDriver::printItems)
            menu->addItem(QLatin1String(name), file->addAction(QLatin1String(caption)));
    }
    return menu;
}

void FakeSheetHost::show(Sheet *sheet)
{
    sheet->setSheetMenu(menuFor(sheet->menuName()));
    QMdiSubWindow *sub = area->addSubWindow(sheet);
    sub->show();
    area->setActiveSubWindow(sub);
    sheets << sheet;
}
