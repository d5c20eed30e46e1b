/*
 * Builds the fake sheets that the frame tests open and finds what the frame's menu bar shows at
 * the moment. A test registers a fake class first and opens it through the frame; the counters and
 * the shared log then tell what reached the sheet.
 */
#include "FrameFixture.h"

#include "shell/SheetFactory.h"
#include "app/w_mdi_main.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

QStringList FakeSheet::log;

FakeSheet::FakeSheet(Connection &sqlca, SheetHost *host, QString windowClass, QString menuName)
    : Sheet(sqlca, host), m_windowClass(std::move(windowClass)), m_menuName(std::move(menuName))
{
    resize(300, 200);
}

Sheet::CloseAnswer FakeSheet::askBeforeClosing()
{
    ++closeQuestions;
    return answer;
}

bool FakeSheet::settleBeforeClosing(CloseAnswer)
{
    ++settled;
    return true;
}

void registerFakeSheet(const QString &windowClass, const QString &menuName)
{
    // The lambda keeps its own copies of both names, because it runs whenever a sheet is opened,
    // long after this call has returned.
    SheetFactory::add(windowClass, [windowClass, menuName](Connection &sqlca, SheetHost *host) {
        return new FakeSheet(sqlca, host, windowClass, menuName);
    });
}

QMenu *shownMenuBarItem(const w_mdi_main &frame, const QString &menuBarItem)
{
    for (QAction *action : frame.menuBar()->actions()) {
        if (action->menu() && action->menu()->objectName() == menuBarItem)
            return action->menu();
    }
    return nullptr;
}

QAction *shownItem(const w_mdi_main &frame, const QString &menuBarItem, const QString &item)
{
    QMenu *menu = shownMenuBarItem(frame, menuBarItem);
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->objectName() == item)
            return action;
    }
    return nullptr;
}
