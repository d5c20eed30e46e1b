#include "StandAloneSheet.h"

#include "MenuBuilder.h"
#include "Sheet.h"
#include "SheetMenu.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

StandAloneSheet::StandAloneSheet(Sheet *sheet, QWidget *parent) : QMainWindow(parent, Qt::Window), m_sheet(sheet)
{
    setObjectName(sheet->windowClass());
    setAccessibleName(objectName());
    setCentralWidget(sheet);
    setWindowTitle(sheet->windowTitle());
    connect(sheet, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    // The sheet closing itself ends the window.
    connect(sheet, &QObject::destroyed, this, &QObject::deleteLater);
    if (SheetMenu *menu = sheet->sheetMenu()) {
        for (QMenu *item : menu->menuBarItems())
            menuBar()->addMenu(item);
        if (!menu->toolbarItems().isEmpty())
            MenuBuilder::addButtons(addToolBar(QStringLiteral("Sheet")), menu->toolbarItems());
    }
}

void StandAloneSheet::closeEvent(QCloseEvent *event)
{
    if (m_sheet && !m_sheet->close())
        event->ignore();
    else
        event->accept();
}
