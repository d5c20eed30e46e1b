#pragma once

#include "shell/Sheet.h"
#include "shell/SheetHost.h"
#include "shell/SheetMenu.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class Connection;
class HelpWindow;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class w_version;
struct MenuItemDefinition;

// The frame window of the program: its client area holds the sheets, its menu
// bar shows the menu of the active sheet (m_main when none is active), and its
// toolbar the buttons of m_main beside those of the active sheet's menu.
// Opening it fills the crop-year calendar, decides Load New Rates and, on an
// empty company table, opens the first-run company window.
class w_mdi_main : public QMainWindow, public SheetHost
{
    Q_OBJECT

public:
    explicit w_mdi_main(Connection &sqlca, QWidget *parent = nullptr);
    ~w_mdi_main() override;

    QAction *mainMenuItem(const QString &name) const override;
    QStatusBar *statusLine() const override;
    Sheet *openSheet(const QString &windowClass, int windowListPosition) override;
    void cascade() override;

    // The sheet the operator works on, nullptr when no sheet is open.
    Sheet *activeSheet() const;
    QList<Sheet *> sheets() const;
    SheetMenu *mainMenu() const { return m_mainMenu; }
    // The menu instance the menu bar shows.
    SheetMenu *shownMenu() const { return m_shownMenu; }
    QToolBar *frameToolbar() const { return m_frameToolbar; }
    QToolBar *sheetToolbar() const { return m_sheetToolbar; }
    QMdiArea *mdiArea() const { return m_mdiArea; }

    // The open-window command: the class's single shared instance, brought to
    // the front when open; the about window modal. Nothing for an unknown class.
    void openWindow(const QString &windowClass);
    void showAbout();
    void showHelp();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct OpenSheet
    {
        QPointer<Sheet> sheet;
        QPointer<QMdiSubWindow> window;
        int windowListPosition;
    };

    SheetMenu *buildMenu(const QString &menuName, Sheet *owner);
    void run(const MenuItemDefinition &item, Sheet *owner);
    void showActiveMenu();
    void refreshWindowLists();
    void forgetClosedSheets();
    QPoint nextSheetPlace() const;
    void decideLoadNewRates();
    void openFirstRunWindow();

    Connection &m_sqlca;
    QMdiArea *m_mdiArea;
    SheetMenu *m_mainMenu;
    QPointer<SheetMenu> m_shownMenu;
    QToolBar *m_frameToolbar;
    QToolBar *m_sheetToolbar;
    QList<OpenSheet> m_openSheets;
    QHash<QString, QPointer<QWidget>> m_sharedWindows;
    QPointer<w_version> m_about;
    QPointer<HelpWindow> m_help;
};
