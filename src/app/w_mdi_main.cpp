/*
 * Runs the frame: menu commands arrive in run, which opens sheets inside the client area or
 * separate windows, passes commands to sheets, or closes the program. Opened sheets are kept in
 * m_openSheets behind guarded pointers, and activation, title changes and closing lead back to
 * showActiveMenu and refreshWindowLists, which bring the menu bar, the sheet toolbar and the
 * window lists in line. Separate windows are shared by class name through m_sharedWindows. Closing
 * the frame goes in stages, asking first, then saving or discarding, then closing, so that a
 * Cancel or a failed save stops it before a sheet has gone.
 */
#include "app/w_mdi_main.h"

#include "data/Connection.h"
#include "data/Globals.h"
#include "core/Messages.h"
#include "app/HelpWindow.h"
#include "app/MenuBuilder.h"
#include "app/MenuDefinitions.h"
#include "data/Savepoint.h"
#include "shell/Sheet.h"
#include "shell/SheetFactory.h"
#include "shell/SheetMenu.h"
#include "app/StandAloneSheet.h"
#include "shell/WindowFactory.h"
#include "app/w_version.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolBar>

namespace {

const QString firstRunCompanyWindow = QStringLiteral("w_comp_info_org");
const QString windowListName = QStringLiteral("window_list");

// The rows of company_db; 0 when the count fails, as for an empty table.
int companyCount(Connection &sqlca)
{
    Savepoint savepoint(sqlca, Savepoint::Access::Read);
    QSqlQuery query(sqlca.database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM company_db")) || !query.next()) {
        sqlca.recordError(query.lastError());
        return 0;
    }
    const int count = query.value(0).toInt();
    // The finished query lets go of its cursor before the savepoint is released, so no read is
    // still open at that moment.
    query.finish();
    savepoint.release();
    sqlca.recordSuccess();
    return count;
}

} // namespace

w_mdi_main::w_mdi_main(Connection &sqlca, QWidget *parent)
    : QMainWindow(parent), m_sqlca(sqlca), m_mdiArea(new QMdiArea(this)),
      m_mainMenu(buildMenu(QStringLiteral("m_main"), nullptr)),
      m_frameToolbar(new QToolBar(QStringLiteral("Tuvary Program"), this)),
      m_sheetToolbar(new QToolBar(QStringLiteral("Sheet"), this))
{
    setObjectName(QStringLiteral("w_mdi_main"));
    setWindowTitle(QStringLiteral("Tuvary Program"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/corn.svg")));
    // Where nothing maximizes the frame (no window manager, some remote
    // desktops) it still covers the screen's working area.
    setGeometry(screen()->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    m_mdiArea->setObjectName(QStringLiteral("mdi_1"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        showActiveMenu();
        refreshWindowLists();
    });

    for (QToolBar *toolbar : {m_frameToolbar, m_sheetToolbar}) {
        toolbar->setMovable(false);
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        addToolBar(Qt::TopToolBarArea, toolbar);
    }
    m_frameToolbar->setObjectName(QStringLiteral("frame_toolbar"));
    m_sheetToolbar->setObjectName(QStringLiteral("sheet_toolbar"));
    MenuBuilder::addButtons(m_frameToolbar, m_mainMenu->toolbarItems());
    // m_shownMenu is still null here, so this first call fills the menu bar with m_main and hides
    // the sheet toolbar, which has no buttons yet.
    showActiveMenu();

    statusBar()->setObjectName(QStringLiteral("status_line"));
    statusBar()->showMessage(QStringLiteral("Ready"));

    // A calendar that cannot be read leaves the rate years null, so Load New
    // Rates stays disabled; the operator is told why once the frame stands.
    if (!f_yr_calcs(m_sqlca)) {
        // The text is put together now and captured by value: companyCount below records its own
        // result on the same connection before the queued message is shown.
        const QString failure = QStringLiteral("The crop-year calendar could not be read from the rate table, so new "
                                               "rates cannot be loaded and producers cannot be rated.\n\n"
                                               "Database error %1: %2")
                                    .arg(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
        QMetaObject::invokeMethod(
            this, [failure] { Messages::show(QStringLiteral("Crop Years"), failure, Messages::Icon::StopSign); },
            Qt::QueuedConnection);
    }
    decideLoadNewRates();
    // Opened once the frame stands on the screen, so the window lies over it.
    if (companyCount(m_sqlca) < 1)
        QMetaObject::invokeMethod(this, &w_mdi_main::openFirstRunWindow, Qt::QueuedConnection);
}

w_mdi_main::~w_mdi_main()
{
    // The sheets go with the client area; the half-destroyed frame must not
    // rebuild its menu bar for each of them.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    for (const OpenSheet &open : std::as_const(m_openSheets)) {
        if (open.sheet)
            disconnect(open.sheet, nullptr, this, nullptr);
        if (open.window)
            disconnect(open.window, nullptr, this, nullptr);
    }
}

// Needs f_yr_calcs to have run. Both years must be known and the table must lag behind: 1998 in
// the table against a current year of 1999 enables the item, while equal years or a missing one
// disable it.
void w_mdi_main::decideLoadNewRates()
{
    const bool tableLacksCurrentYear = gl_max_db_year && gl_curr_year && *gl_max_db_year < *gl_curr_year;
    m_mainMenu->item(QStringLiteral("m_loadnewrates1"))->setEnabled(tableLacksCurrentYear);
}

void w_mdi_main::openFirstRunWindow()
{
    openWindow(firstRunCompanyWindow);
}

// Binds the menu's commands to its owner. The main menu is built with a null owner and the frame
// in the owner's place, while a sheet's menu gets the sheet itself, so run knows which sheet a
// command came from.
SheetMenu *w_mdi_main::buildMenu(const QString &menuName, Sheet *owner)
{
    return MenuBuilder::build(menuName, [this, owner](const MenuItemDefinition &item) { run(item, owner); },
                              owner ? static_cast<QObject *>(owner) : this);
}

void w_mdi_main::run(const MenuItemDefinition &item, Sheet *owner)
{
    switch (item.command) {
    case MenuCommand::MenuBarItem:
        break;
    case MenuCommand::OpenSheet:
        openSheet(item.target, item.windowListPosition);
        break;
    case MenuCommand::OpenWindow:
        openWindow(item.target);
        break;
    case MenuCommand::PostToSheet:
        // The command goes to the sheet whose menu was used, not to whichever is active, and only
        // while the client area has a current sheet. From the main menu, whose owner is null,
        // nothing is posted. The Latin-1 bytes live only until the call returns.
        if (owner && activeSheet())
            owner->post(item.target.toLatin1().constData());
        break;
    case MenuCommand::Arrange:
        cascade();
        break;
    case MenuCommand::Help:
        showHelp();
        break;
    case MenuCommand::Exit:
        close();
        break;
    }
}

QAction *w_mdi_main::mainMenuItem(const QString &name) const
{
    return m_mainMenu->item(name);
}

QStatusBar *w_mdi_main::statusLine() const
{
    return statusBar();
}

// Returns nullptr, with nothing changed in the frame, for a class the factory does not make.
// Otherwise the sheet gets its menu before it enters the client area, because activation makes
// showActiveMenu look for that menu at once.
Sheet *w_mdi_main::openSheet(const QString &windowClass, int windowListPosition)
{
    Sheet *sheet = SheetFactory::make(windowClass, m_sqlca, this);
    if (!sheet)
        return nullptr;
    sheet->setSheetMenu(buildMenu(sheet->menuName(), sheet));
    if (sheet->objectName().isEmpty())
        sheet->setObjectName(windowClass);

    // Taken before the sheet is added, so the count covers only the sheets already there and the
    // first one lands in the corner.
    const QPoint place = nextSheetPlace();
    // A sheet that gave itself a size opens at that size, not at its size hint.
    const QSize designedSize = sheet->testAttribute(Qt::WA_Resized) ? sheet->size() : QSize();
    QMdiSubWindow *window = m_mdiArea->addSubWindow(sheet);
    // The frame is enlarged by its own margins so that the sheet inside keeps its designed size:
    // 600 by 400 with margins of 4 at the sides and bottom and 24 on top needs a frame of 608 by
    // 428.
    if (designedSize.isValid())
        window->resize(designedSize.grownBy(window->contentsMargins()));
    window->setObjectName(windowClass + QStringLiteral("_sheet"));
    m_openSheets.append({sheet, window, windowListPosition});
    // A sheet that closes itself takes its frame within the client area along;
    // the frame follows once both are gone.
    connect(sheet, &QObject::destroyed, window, &QObject::deleteLater);
    // Queued, so the destruction has run its course before the entry is dropped and the menu bar
    // and lists are rebuilt from the remaining sheets.
    connect(window, &QObject::destroyed, this, &w_mdi_main::forgetClosedSheets, Qt::QueuedConnection);
    connect(sheet, &QWidget::windowTitleChanged, this, &w_mdi_main::refreshWindowLists);
    window->move(place);
    window->show();
    m_mdiArea->setActiveSubWindow(window);
    showActiveMenu();
    refreshWindowLists();
    return sheet;
}

QPoint w_mdi_main::nextSheetPlace() const
{
    // Every sheet the same way: cascaded after those already open, at its own size.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    const int open = int(m_mdiArea->subWindowList().size());
    // Starts again in the corner after ten sheets. With a step of 28 pixels, two open sheets put
    // the next at 56, 56, and ten put it back at 0, 0.
    return {(open % 10) * step, (open % 10) * step};
}

void w_mdi_main::cascade()
{
    m_mdiArea->cascadeSubWindows();
}

Sheet *w_mdi_main::activeSheet() const
{
    // The current sheet stays current while another window (a dialog, the
    // help) has the focus, so its menu stays up too.
    QMdiSubWindow *window = m_mdiArea->currentSubWindow();
    return window ? qobject_cast<Sheet *>(window->widget()) : nullptr;
}

QList<Sheet *> w_mdi_main::sheets() const
{
    QList<Sheet *> open;
    for (QMdiSubWindow *window : m_mdiArea->subWindowList()) {
        if (auto *sheet = qobject_cast<Sheet *>(window->widget()))
            open << sheet;
    }
    return open;
}

// Can be called at any time, since it returns at once when the right menu is already up. A sheet
// without a menu falls back to m_main.
void w_mdi_main::showActiveMenu()
{
    Sheet *sheet = activeSheet();
    SheetMenu *menu = sheet && sheet->sheetMenu() ? sheet->sheetMenu() : m_mainMenu;
    // m_shownMenu is a guarded pointer: once the shown menu is deleted it reads null, so the
    // comparison fails and the bar is rebuilt.
    if (menu == m_shownMenu)
        return;
    // Works on a copy of the action list, because removing actions changes the menu bar's own.
    // Removing does not delete them, so the menus can be shown again later.
    const QList<QAction *> shown = menuBar()->actions();
    for (QAction *item : shown)
        menuBar()->removeAction(item);
    for (QMenu *item : menu->menuBarItems())
        menuBar()->addMenu(item);
    m_sheetToolbar->clear();
    if (menu != m_mainMenu)
        MenuBuilder::addButtons(m_sheetToolbar, menu->toolbarItems());
    m_sheetToolbar->setVisible(!m_sheetToolbar->actions().isEmpty());
    m_shownMenu = menu;
}

// Drops an entry as soon as either the sheet or its frame is gone, so a half-closed pair never
// stays in the list.
void w_mdi_main::forgetClosedSheets()
{
    m_openSheets.removeIf([](const OpenSheet &open) { return !open.sheet || !open.window; });
    showActiveMenu();
    refreshWindowLists();
}

// Rebuilds the list in the menus of all recorded sheets, not just the active one, so a menu is
// already up to date when its sheet comes to the front.
void w_mdi_main::refreshWindowLists()
{
    const QList<Sheet *> open = sheets();
    const Sheet *active = activeSheet();
    for (const OpenSheet &entry : std::as_const(m_openSheets)) {
        if (!entry.sheet || !entry.sheet->sheetMenu())
            continue;
        // Positions count from 1, so position 3 is index 2. A position of 0 or one past the last
        // menu gives a null pointer, and that sheet simply carries no window list.
        QMenu *menu = entry.sheet->sheetMenu()->menuBarItems().value(entry.windowListPosition - 1);
        if (!menu)
            continue;
        // The group owns the separator and the choices, so deleting it also takes the old entries
        // out of the menu. Without this each refresh would add another list below the last; on the
        // first refresh nothing is found and deleting null does nothing.
        delete menu->findChild<QActionGroup *>(windowListName, Qt::FindDirectChildrenOnly);
        auto *list = new QActionGroup(menu);
        list->setObjectName(windowListName);
        auto *separator = new QAction(list);
        separator->setSeparator(true);
        menu->addAction(separator);
        for (qsizetype i = 0; i < open.size(); ++i) {
            Sheet *sheet = open.at(i);
            const QString title = sheet->windowTitle().isEmpty() ? sheet->windowClass() : sheet->windowTitle();
            // The number is filled in before the title, so a percent sign followed by a digit in a
            // title is left as it is. The first sheet reads as 1 and its title, with the digit as
            // the access key.
            QAction *choice = list->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
            choice->setCheckable(true);
            choice->setChecked(sheet == active);
            menu->addAction(choice);
            // Holds a guarded pointer because a sheet can be gone before the queued refresh
            // removes its entry; choosing it then does nothing.
            connect(choice, &QAction::triggered, this, [this, sheet = QPointer<Sheet>(sheet)] {
                if (sheet)
                    m_mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(sheet->parentWidget()));
            });
        }
    }
}

// Tries the about window, then an instance already open, then the window factory, and last a sheet
// wrapped in a window of its own. A class neither factory makes opens nothing. Such a wrapped
// sheet is not in m_openSheets, so it gets no window list.
void w_mdi_main::openWindow(const QString &windowClass)
{
    if (windowClass == QLatin1String("w_version")) {
        showAbout();
        return;
    }
    // Windows delete themselves on closing, which turns the stored pointer null. The stale entry
    // then counts as not open, and the insert below replaces it.
    if (QWidget *open = m_sharedWindows.value(windowClass)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    QWidget *window = WindowFactory::make(windowClass, m_sqlca, this, this);
    if (!window) {
        Sheet *sheet = SheetFactory::make(windowClass, m_sqlca, this);
        if (!sheet)
            return;
        sheet->setSheetMenu(buildMenu(sheet->menuName(), sheet));
        window = new StandAloneSheet(sheet, this);
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_sharedWindows.insert(windowClass, window);
    window->show();
    window->raise();
    window->activateWindow();
}

void w_mdi_main::showAbout()
{
    if (!m_about) {
        m_about = new w_version(this);
        m_about->setWindowModality(Qt::ApplicationModal);
    }
    // Placed anew each time, so the window follows a frame that was moved since. The dialog itself
    // is kept and reused after it is closed.
    m_about->move(geometry().topLeft() + w_version::designedPosition());
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void w_mdi_main::showHelp()
{
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->showContents();
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

// Ignoring the event keeps the frame open, and each early return does so. The sheets' answers are
// only collected in the first loop and carried out in the second.
void w_mdi_main::closeEvent(QCloseEvent *event)
{
    // Every sheet with changes is asked first, and none closes before all
    // have answered: a Cancel anywhere keeps every one of them open.
    QList<std::pair<QPointer<Sheet>, Sheet::CloseAnswer>> answers;
    for (QMdiSubWindow *window : m_mdiArea->subWindowList()) {
        auto *sheet = qobject_cast<Sheet *>(window->widget());
        if (!sheet || !sheet->hasUnsavedChanges())
            continue;
        // Brings the sheet to the front so the operator sees which one the question is about.
        m_mdiArea->setActiveSubWindow(window);
        const Sheet::CloseAnswer answer = sheet->askBeforeClosing();
        if (answer == Sheet::CloseAnswer::Cancel) {
            event->ignore();
            return;
        }
        answers.append({sheet, answer});
    }
    // The saves first: one that fails keeps everything open, nothing taken back yet.
    for (const Sheet::CloseAnswer settled : {Sheet::CloseAnswer::Save, Sheet::CloseAnswer::Discard}) {
        // With the answers Save, Discard, Save, the first and third sheets are saved before the
        // second is discarded. The guarded pointer skips a sheet that has gone in the meantime.
        for (const auto &[sheet, answer] : std::as_const(answers)) {
            if (sheet && answer == settled && !sheet->settleBeforeClosing(answer)) {
                event->ignore();
                return;
            }
        }
    }
    for (const auto &[sheet, answer] : std::as_const(answers)) {
        if (sheet)
            sheet->closeSettled();
    }
    // The list is a copy, so windows closing during the loop do not disturb it. By now the changed
    // sheets are settled, and this closes what remains.
    for (QMdiSubWindow *window : m_mdiArea->subWindowList()) {
        if (!window->close()) {
            event->ignore();
            return;
        }
    }
    // A shared window may still refuse, for which the frame stays open too.
    for (const QPointer<QWidget> &window : std::as_const(m_sharedWindows)) {
        if (window && !window->close()) {
            event->ignore();
            return;
        }
    }
    if (m_help)
        m_help->close();
    event->accept();
}
