#include "app/StandAloneSheet.h"

#include "app/MenuBuilder.h"
#include "shell/Sheet.h"
#include "shell/SheetMenu.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

StandAloneSheet::StandAloneSheet(Sheet *sheet, QWidget *parent) : QMainWindow(parent, Qt::Window), m_sheet(sheet)
{
    setObjectName(sheet->windowClass());
    setCentralWidget(sheet);
    setWindowTitle(sheet->windowTitle());
    connect(sheet, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    // The sheet closing itself ends the window.
    connect(sheet, &QObject::destroyed, this, &QObject::deleteLater);
    const QSize designedSize = sheet->testAttribute(Qt::WA_Resized) ? sheet->size() : QSize();
    int aboveSheet = 0;
    if (SheetMenu *menu = sheet->sheetMenu()) {
        for (QMenu *item : menu->menuBarItems())
            menuBar()->addMenu(item);
        aboveSheet += menuBar()->sizeHint().height();
        if (!menu->toolbarItems().isEmpty()) {
            QToolBar *toolbar = addToolBar(QStringLiteral("Sheet"));
            toolbar->setMovable(false);
            MenuBuilder::addButtons(toolbar, menu->toolbarItems());
            aboveSheet += toolbar->sizeHint().height();
        }
    }
    // The sheet keeps the size it gave itself, below its menu and toolbar.
    if (designedSize.isValid())
        resize(designedSize.width(), designedSize.height() + aboveSheet);
    // Over the frame, clear of its menu bar and toolbars.
    if (parent)
        move(parent->geometry().topLeft() + QPoint(96, 96));
}

void StandAloneSheet::closeEvent(QCloseEvent *event)
{
    if (m_sheet && !m_sheet->close())
        event->ignore();
    else
        event->accept();
}
