/*
 * Works the MDI frame as an operator would and checks its menus, toolbars, window lists, posted
 * commands, start-up and exit. Fake sheets take the place of the windows: they are registered
 * once, opened through open() and watched through their shared log and counters. Tests normally
 * use the frame that init() shows on a new SQLite database; those about rates and the first run
 * drop it and build their own, because the tables and the day must be set before a frame is
 * constructed. Commands reach a sheet through the event loop, so their effects are awaited, not
 * read straight after a click.
 */
#include "core/Clock.h"
#include "FrameFixture.h"
#include "shell/SheetMenu.h"
#include "app/StandAloneSheet.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "shell/WindowFactory.h"
#include "app/w_mdi_main.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

class FrameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuItems_data();
    void menuItems();
    void toolbarButtons_data();
    void toolbarButtons();
    void sheetMenuReplacesMainWhileActive();
    void postReachesTheActiveSheetOnlyAfterTheClick();
    void undefinedEventIsIgnored();
    void windowListAtTheGivenPosition_data();
    void windowListAtTheGivenPosition();
    void everySheetHasItsOwnMenu();
    void openSheetMakesANewInstanceEveryClick();
    void selectionMenuOpensOneStandAloneSelection();
    void cascadeArrangesTheSheets();
    void loadNewRates_data();
    void loadNewRates();
    void unreadableCalendarIsTold();
    void firstRunCompanyWindow_data();
    void firstRunCompanyWindow();
    void exitAsksEverySheetAndStopsAtARefusal_data();
    void exitAsksEverySheetAndStopsAtARefusal();

private:
    // The position is the place in the menu bar, counted from 1, whose drop-down gets the list of
    // open windows. The result is null when the frame opens no sheet or when the sheet is not a
    // FakeSheet, so callers check it before use.
    FakeSheet *open(const QString &windowClass, const QString &title, int windowListPosition = 5);
    // Declared before the frame and therefore destroyed after it, as the frame works on this
    // database's connection.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<w_mdi_main> m_frame;
};

void FrameTest::initTestCase()
{
    registerFakeSheet(QStringLiteral("w_producer_farm_info"), QStringLiteral("m_sheet_producer"));
    registerFakeSheet(QStringLiteral("w_newproducer_farm_info"), QStringLiteral("m_sheet_producer"));
    registerFakeSheet(QStringLiteral("w_select_producer"), QStringLiteral("m_sheet_selectproducer"));
    registerFakeSheet(QStringLiteral("w_agency_info"), QStringLiteral("m_agency_sheet"));
    // This menu hangs on a made-up class name on purpose: openSheetMakesANewInstanceEveryClick()
    // needs w_comp_info to stay unregistered in order to show that an unknown class opens nothing.
    registerFakeSheet(QStringLiteral("fake_company_sheet"), QStringLiteral("m_company_sheet"));
}

void FrameTest::init()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
    QVERIFY(m_db->isReady());
    m_frame = std::make_unique<w_mdi_main>(m_db->connection());
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    // Several tests depend on which sheet is active, so the frame has to be the active window
    // before sheets are opened in it.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    // The log is static and outlives the sheets, so entries from the test before would otherwise
    // still be in it.
    FakeSheet::log.clear();
}

void FrameTest::cleanup()
{
    m_frame.reset();
    m_db.reset();
    // This stands here and not at the end of the tests that fix a day, because a failed check
    // leaves a test early while cleanup() still runs.
    Clock::setToday(QDate());
}

FakeSheet *FrameTest::open(const QString &windowClass, const QString &title, int windowListPosition)
{
    auto *sheet = qobject_cast<FakeSheet *>(m_frame->openSheet(windowClass, windowListPosition));
    if (sheet)
        sheet->setWindowTitle(title);
    return sheet;
}

// Each row of a menu as the tables give it: "m_file|&File" for a menu-bar
// item, "- m_print|Print WorkSheet|Print WorkSheet" for a drop-down item with
// its tool-tip (none given: no tool-tip is checked).
void FrameTest::menuItems_data()
{
    QTest::addColumn<QString>("windowClass"); // empty: no sheet, m_main shows
    QTest::addColumn<QStringList>("rows");

    // Literals with no comma between them join into one row: "Edit Company " and "Information"
    // make a single tool-tip. A comma left out between two rows would likewise merge them, so mind
    // the commas when adding items.
    QTest::newRow("m_main") << QString()
                            << QStringList{"m_file|&File",
                                           "- m_loadnewrates1|Load New Rates|Load New Rates",
                                           "- m_selectproducer|E&xit|Exit Tuvary Program",
                                           "m_producer|&Producer",
                                           "- m_selectproducer1|&Select Producer|Select Producer",
                                           "- m_newproducer|&New Producer|New Producer",
                                           "m_company|Company",
                                           "- m_entercompanyinformation|Edit Company Information|Edit Company "
                                           "Information",
                                           "- m_enteragencyinformation|Enter Agency Information|Enter/Edit Agency "
                                           "Information",
                                           "m_help1|&Help",
                                           "- m_helpcontents|help contents",
                                           "- m_version|About..."};
    // Names and captions do not go together in these menus: m_selectproducer is the Exit item and
    // m_help is the Producer menu. The tests look items up by name, so take the name from these
    // rows and do not derive it from the caption.
    QTest::newRow("m_sheet_producer")
        << "w_producer_farm_info"
        << QStringList{"m_file|&File",
                       "- m_printwrittenagreement|Print Written Agreement|Print Written Agreement",
                       "- m_print|Print WorkSheet|Print WorkSheet",
                       "- m_previewprint|Print Preview WorkSheet...",
                       "- m_previewwrittenagreement|Print Preview Written Agreement...",
                       "- m_pdfprint|Save WorkSheet as PDF...",
                       "- m_pdfwrittenagreement|Save Written Agreement as PDF...",
                       "- m_selectproducer|E&xit",
                       "m_help|&Producer",
                       "- m_selectproducer1|&Select Producer",
                       "- m_newproducer|&New Producer",
                       "m_row|Row",
                       "- m_insert|Insert|Insert New Row",
                       "- m_delete|Delete|Delete Row",
                       "- m_save|Save|Save Current Changes",
                       "m_recalculate1|Recalculate|Recalculate",
                       "- m_recalculate|Recalculate|recalculate",
                       "- m_showcalculation|Show Calculation...",
                       "m_window|Window",
                       "- m_close|Close|Close Window",
                       "- m_cascade|Cascade|Cascade Windows",
                       "m_help1|&Help",
                       "- m_helpcontents|Help Contents",
                       "- m_version|About..."};
    QTest::newRow("m_sheet_selectproducer")
        << "w_select_producer"
        << QStringList{"m_file|&File",
                       "- m_selectproducer|E&xit",
                       "m_help|&Producer",
                       "- m_selectproducer1|&Select Producer",
                       "- m_newproducer|&New Producer",
                       "m_selection|Selection",
                       "- m_retrieve|Retrieve|Retrieve Selected Producer",
                       "- m_delete|Delete|Delete Producer",
                       "m_window|Window",
                       "- m_cascade|cascade",
                       "m_help1|&Help",
                       "- m_helpcontents|Help Contents",
                       "- m_version|About..."};
    // The contents item is called m_help2 in this menu, where the other four menus have
    // m_helpcontents.
    QTest::newRow("m_agency_sheet") << "w_agency_info"
                                    << QStringList{"m_file|&File",
                                                   "- m_selectproducer|E&xit",
                                                   "m_help|&Producer",
                                                   "- m_selectproducer1|&Select Producer",
                                                   "- m_newproducer|&New Producer",
                                                   "m_row|Row",
                                                   "- m_insert|Insert|Insert New Row",
                                                   "- m_delete|Delete|Delete Row",
                                                   "- m_save|Save|Save Current Changes",
                                                   "m_window|Window",
                                                   "- m_cascade|Cascade",
                                                   "m_help1|&Help",
                                                   "- m_help2|help contents",
                                                   "- m_version|About..."};
    QTest::newRow("m_company_sheet") << "fake_company_sheet"
                                     << QStringList{"m_file|&File",
                                                    "- m_selectproducer|E&xit",
                                                    "m_help|&Producer",
                                                    "- m_selectproducer1|&Select Producer",
                                                    "- m_newproducer|&New Producer",
                                                    "m_save|save",
                                                    "- m_savechanges|save changes",
                                                    "m_window|Window",
                                                    "- m_cascade|Cascade",
                                                    "m_help1|&Help",
                                                    "- m_helpcontents|help contents",
                                                    "- m_version|About..."};
}

void FrameTest::menuItems()
{
    QFETCH(QString, windowClass);
    QFETCH(QStringList, rows);
    // Positions beyond the menu bar: no window list mixes into the items.
    if (!windowClass.isEmpty())
        QVERIFY(open(windowClass, QStringLiteral("A"), 9));

    QStringList shown;
    // Tool-tips are filed under the bare object name, for menu-bar items and drop-down items
    // alike. A name used twice in one menu would keep just the later tool-tip.
    QHash<QString, QString> toolTips;
    for (QAction *barItem : m_frame->menuBar()->actions()) {
        QMenu *menu = barItem->menu();
        QVERIFY(menu);
        // A screen reader reads the caption shown, not the system name.
        QCOMPARE(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name),
                 QString(menu->title()).remove(QLatin1Char('&')));
        shown << menu->objectName() + QLatin1Char('|') + menu->title();
        toolTips.insert(menu->objectName(), barItem->toolTip());
        for (QAction *item : menu->actions()) {
            shown << QStringLiteral("- ") + item->objectName() + QLatin1Char('|') + item->text();
            toolTips.insert(item->objectName(), item->toolTip());
            // Load New Rates is excused here because its state depends on the stored rate years
            // and on the day; loadNewRates() checks it with both of them fixed.
            QVERIFY2(item->isEnabled() || item->objectName() == QLatin1String("m_loadnewrates1"),
                     qPrintable(item->objectName()));
            QVERIFY(item->shortcut().isEmpty());
            QVERIFY(item->statusTip().isEmpty());
        }
    }
    QStringList expected;
    // "- m_print|Print WorkSheet|Print WorkSheet" splits into three parts. The first two are
    // joined again to "- m_print|Print WorkSheet" for the comparison of the lists; the third is
    // compared with the tool-tip filed under "m_print", the name without its leading "- ". A row
    // of two parts, such as "m_row|Row", has no tool-tip check.
    for (const QString &row : std::as_const(rows)) {
        const QStringList parts = row.split(QLatin1Char('|'));
        expected << parts.mid(0, 2).join(QLatin1Char('|'));
        if (parts.size() > 2) {
            const QString name = parts.first().startsWith(QLatin1String("- ")) ? parts.first().mid(2) : parts.first();
            QCOMPARE(toolTips.value(name), parts.at(2));
        }
    }
    // The lists are compared whole and in order, so an item that is missing, added or moved fails
    // the row.
    QCOMPARE(shown, expected);
}

void FrameTest::toolbarButtons_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QStringList>("buttons"); // the sheet's, beside m_main's

    QTest::newRow("m_sheet_producer") << "w_producer_farm_info"
                                      << QStringList{"m_printwrittenagreement", "m_print", "m_insert", "m_delete",
                                                     "m_save", "m_recalculate", "m_close", "m_cascade"};
    QTest::newRow("m_sheet_selectproducer") << "w_select_producer" << QStringList{"m_retrieve", "m_delete"};
    QTest::newRow("m_agency_sheet") << "w_agency_info" << QStringList{"m_insert", "m_delete", "m_save"};
    QTest::newRow("m_company_sheet") << "fake_company_sheet" << QStringList{"m_savechanges"};
}

void FrameTest::toolbarButtons()
{
    QFETCH(QString, windowClass);
    QFETCH(QStringList, buttons);
    // Load New Rates carries toolbar order 2; the others follow menu order.
    const QStringList mainButtons{"m_selectproducer",         "m_loadnewrates1",          "m_selectproducer1",
                                  "m_newproducer",            "m_entercompanyinformation", "m_enteragencyinformation"};
    // QVERIFY returns without a value and cannot be used in a lambda that returns a list. Faults
    // are therefore written into the list as extra entries: a button without an icon gives
    // "m_print", "(no picture)", which matches no expected list and shows up in the failure
    // message.
    auto names = [](QToolBar *toolbar) {
        QStringList shown;
        for (QAction *action : toolbar->actions()) {
            shown << action->objectName();
            QWidget *button = toolbar->widgetForAction(action);
            if (button->objectName() != action->objectName())
                shown << QStringLiteral("(button misnamed)");
            // Read out by the tool-tip it shows.
            if (QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name) != action->toolTip()
                || action->toolTip().isEmpty())
                shown << QStringLiteral("(button read out wrongly)");
            if (action->icon().isNull())
                shown << QStringLiteral("(no picture)");
        }
        return shown;
    };
    QCOMPARE(names(m_frame->frameToolbar()), mainButtons);
    QVERIFY(m_frame->sheetToolbar()->isHidden());
    // The pictures come from the icon theme, not only from Qt's fallback.
    QCOMPARE(m_frame->mainMenu()->item(QStringLiteral("m_newproducer"))->icon().name(), QStringLiteral("contact-new"));

    QVERIFY(open(windowClass, QStringLiteral("A")));
    // Opening a sheet leaves the frame's own buttons as they were; the sheet's buttons appear on a
    // second toolbar, which was hidden until now.
    QCOMPARE(names(m_frame->frameToolbar()), mainButtons);
    QVERIFY(m_frame->frameToolbar()->isVisible());
    QCOMPARE(names(m_frame->sheetToolbar()), buttons);
    QVERIFY(m_frame->sheetToolbar()->isVisible());
}

void FrameTest::sheetMenuReplacesMainWhileActive()
{
    FakeSheet *worksheet = open(QStringLiteral("w_producer_farm_info"), QStringLiteral("A"));
    QVERIFY(worksheet);
    QCOMPARE(m_frame->shownMenu(), worksheet->sheetMenu());
    QCOMPARE(worksheet->size(), QSize(300, 200)); // its designed size
    QVERIFY(shownMenuBarItem(*m_frame, QStringLiteral("m_recalculate1")));
    QVERIFY(!shownMenuBarItem(*m_frame, QStringLiteral("m_company")));

    FakeSheet *selection = open(QStringLiteral("w_select_producer"), QStringLiteral("B"));
    QCOMPARE(m_frame->shownMenu(), selection->sheetMenu());
    QVERIFY(shownMenuBarItem(*m_frame, QStringLiteral("m_selection")));
    QVERIFY(!shownMenuBarItem(*m_frame, QStringLiteral("m_recalculate1")));

    // A sheet sits inside a QMdiSubWindow, and that parent is what the MDI area activates, not the
    // sheet itself.
    m_frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(worksheet->parentWidget()));
    QCOMPARE(m_frame->activeSheet(), worksheet);
    QCOMPARE(m_frame->shownMenu(), worksheet->sheetMenu());
    QVERIFY(shownItem(*m_frame, QStringLiteral("m_row"), QStringLiteral("m_save")));

    QVERIFY(worksheet->close());
    // The menu is awaited because the frame may notice a closed sheet only when the event loop
    // runs. With the worksheet gone, the remaining sheet has to become active and bring its menu
    // back.
    QTRY_COMPARE(m_frame->shownMenu(), selection->sheetMenu());
    QCOMPARE(m_frame->sheets(), QList<Sheet *>{selection});
    QVERIFY(selection->close());
    QTRY_COMPARE(m_frame->shownMenu(), m_frame->mainMenu());
    QVERIFY(m_frame->sheets().isEmpty());
    QVERIFY(shownMenuBarItem(*m_frame, QStringLiteral("m_company")));
    QVERIFY(m_frame->sheetToolbar()->isHidden());
    // The four are m_file, m_producer, m_company and m_help1. A larger number would mean that
    // items of a sheet's menu had stayed behind.
    QCOMPARE(m_frame->menuBar()->actions().size(), 4);
}

void FrameTest::postReachesTheActiveSheetOnlyAfterTheClick()
{
    FakeSheet *first = open(QStringLiteral("w_producer_farm_info"), QStringLiteral("A"));
    FakeSheet *second = open(QStringLiteral("w_newproducer_farm_info"), QStringLiteral("B"));
    QVERIFY(first && second);
    // The sheet opened last is the active one, so the menu bar shows the menu of B and both clicks
    // must go there.
    QAction *save = shownItem(*m_frame, QStringLiteral("m_row"), QStringLiteral("m_save"));
    QVERIFY(save);
    save->trigger();
    save->trigger();
    // No event loop has run since the clicks, so an empty log shows that the commands were queued
    // and not called directly. Two clicks then give two entries: equal commands are not merged.
    QVERIFY2(FakeSheet::log.isEmpty(), "posted events run after the click");
    QTRY_COMPARE(FakeSheet::log, (QStringList{"B:ue_save", "B:ue_save"}));

    FakeSheet::log.clear();
    m_frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    // The print button of the toolbar posts like its menu item.
    QAction *print = m_frame->sheetToolbar()->actions().at(1);
    QCOMPARE(print->objectName(), QStringLiteral("m_print"));
    qobject_cast<QToolButton *>(m_frame->sheetToolbar()->widgetForAction(print))->click();
    QTRY_COMPARE(FakeSheet::log, QStringList{"A:ue_print"});
}

void FrameTest::undefinedEventIsIgnored()
{
    // The fake worksheet, like the new-producer worksheet, has no ue_close.
    FakeSheet *sheet = open(QStringLiteral("w_newproducer_farm_info"), QStringLiteral("A"));
    QVERIFY(sheet);
    // post() answers false when the sheet has no slot of that name. The menu item below takes the
    // same path, and its click must pass without closing the sheet.
    QVERIFY(!sheet->post("ue_close"));
    shownItem(*m_frame, QStringLiteral("m_window"), QStringLiteral("m_close"))->trigger();
    // Waiting for a value cannot show that something does not happen. The short wait gives a
    // wrongly queued event time to run before the sheet and the log are checked.
    QTest::qWait(20);
    QCOMPARE(m_frame->sheets(), QList<Sheet *>{sheet});
    QVERIFY(FakeSheet::log.isEmpty());
    // The refused event must leave the sheet able to receive: a defined one still arrives
    // afterwards.
    QVERIFY(sheet->post("ue_save"));
    QTRY_COMPARE(FakeSheet::log, QStringList{"A:ue_save"});
}

void FrameTest::windowListAtTheGivenPosition_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("menuBarItem");

    // Positions count menu-bar items from 1. The worksheet has m_file, m_help, m_row,
    // m_recalculate1, m_window and m_help1, so 4 is m_recalculate1 and 5 is m_window. The
    // selection has one item fewer before its Window menu, which puts m_window at 4 and m_help1 at
    // 5. If a menu gains or loses an item, these rows shift.
    QTest::newRow("worksheet at 4: Recalculate") << "w_producer_farm_info" << 4 << "m_recalculate1";
    QTest::newRow("worksheet at 5: Window") << "w_producer_farm_info" << 5 << "m_window";
    QTest::newRow("selection at 4: Window") << "w_select_producer" << 4 << "m_window";
    QTest::newRow("selection at 5: Help") << "w_select_producer" << 5 << "m_help1";
    QTest::newRow("agency at 4: Window") << "w_agency_info" << 4 << "m_window";
}

void FrameTest::windowListAtTheGivenPosition()
{
    QFETCH(QString, windowClass);
    QFETCH(int, position);
    QFETCH(QString, menuBarItem);
    // Opened first, this sheet becomes entry 1 in the list. Position 9 lies beyond its menu bar,
    // so its own menu gets no list at all.
    FakeSheet *other = open(QStringLiteral("w_agency_info"), QStringLiteral("Agencies"), 9);
    FakeSheet *sheet = open(windowClass, QStringLiteral("Mine"), position);
    QVERIFY(other && sheet);

    // The window list entries of a sheet's menu, wherever they are.
    auto windowList = [](const Sheet *owner) {
        QStringList entries;
        for (QMenu *menu : owner->sheetMenu()->menuBarItems()) {
            for (QAction *action : menu->actions()) {
                if (action->actionGroup() && !action->isSeparator())
                    entries << menu->objectName() + QLatin1Char(':') + action->text()
                                   + (action->isChecked() ? QStringLiteral(" (active)") : QString());
            }
        }
        return entries;
    };
    // Entries are numbered in the order of opening, with the number as mnemonic, and the check
    // mark is on the active sheet: "&1 Agencies", then "&2 Mine (active)".
    QCOMPARE(windowList(sheet), (QStringList{menuBarItem + ":&1 Agencies", menuBarItem + ":&2 Mine (active)"}));
    QVERIFY(windowList(other).isEmpty());
    // Titles follow the sheets.
    other->setWindowTitle(QStringLiteral("Agency list"));
    QCOMPARE(windowList(sheet), (QStringList{menuBarItem + ":&1 Agency list", menuBarItem + ":&2 Mine (active)"}));

    // Choosing an entry activates that sheet.
    QMenu *listMenu = shownMenuBarItem(*m_frame, menuBarItem);
    QVERIFY(listMenu);
    QAction *entry = nullptr;
    for (QAction *action : listMenu->actions()) {
        if (action->text() == QLatin1String("&1 Agency list"))
            entry = action;
    }
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(m_frame->activeSheet(), other);
    // The menu bar now belongs to the other sheet, but windowList() reads the menu of the sheet it
    // is given. This shows that a list is kept up to date even while its menu is not on display.
    QCOMPARE(windowList(sheet), (QStringList{menuBarItem + ":&1 Agency list (active)", menuBarItem + ":&2 Mine"}));

    QVERIFY(other->close());
    // The numbers close up when a sheet goes: "Mine" moves from &2 to &1.
    QTRY_COMPARE(windowList(sheet), QStringList{menuBarItem + ":&1 Mine (active)"});
}

void FrameTest::everySheetHasItsOwnMenu()
{
    FakeSheet *first = open(QStringLiteral("w_producer_farm_info"), QStringLiteral("A"));
    FakeSheet *second = open(QStringLiteral("w_producer_farm_info"), QStringLiteral("B"));
    QVERIFY(first && second);
    QVERIFY(first->sheetMenu() != second->sheetMenu());
    // The menu is a child of its sheet and is deleted along with it.
    QCOMPARE(first->sheetMenu()->parent(), first);
    first->sheetMenu()->item(QStringLiteral("m_print"))->setEnabled(false);
    QVERIFY(second->sheetMenu()->item(QStringLiteral("m_print"))->isEnabled());
    // B is active, so the item found here is B's, still enabled although the item of the same name
    // in A's menu was just disabled.
    QVERIFY(shownItem(*m_frame, QStringLiteral("m_file"), QStringLiteral("m_print"))->isEnabled());

    m_frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    QVERIFY(!shownItem(*m_frame, QStringLiteral("m_file"), QStringLiteral("m_print"))->isEnabled());
    // The toolbar button is made from the same action as the menu item, so disabling the action
    // greys both.
    QVERIFY(!m_frame->sheetToolbar()->widgetForAction(first->sheetMenu()->item(QStringLiteral("m_print")))
                 ->isEnabled());
}

void FrameTest::openSheetMakesANewInstanceEveryClick()
{
    // With no sheet open the Producer menu is m_main's, named m_producer. After the first click a
    // worksheet is active and its Producer menu is named m_help, hence the other name further
    // down.
    QAction *newProducer = shownItem(*m_frame, QStringLiteral("m_producer"), QStringLiteral("m_newproducer"));
    QVERIFY(newProducer);
    newProducer->trigger();
    QCOMPARE(m_frame->sheets().size(), 1);
    // Now from the worksheet's own menu.
    shownItem(*m_frame, QStringLiteral("m_help"), QStringLiteral("m_newproducer"))->trigger();
    const QList<Sheet *> sheets = m_frame->sheets();
    QCOMPARE(sheets.size(), 2);
    QVERIFY(sheets.at(0) != sheets.at(1));
    for (Sheet *sheet : sheets)
        QCOMPARE(sheet->windowClass(), QStringLiteral("w_newproducer_farm_info"));

    // A class that no library registered opens nothing.
    QVERIFY(!m_frame->openSheet(QStringLiteral("w_comp_info"), 4));
    QCOMPARE(m_frame->sheets().size(), 2);
}

void FrameTest::selectionMenuOpensOneStandAloneSelection()
{
    FakeSheet *selection = open(QStringLiteral("w_select_producer"), QStringLiteral("A"), 5);
    QVERIFY(selection);
    QAction *select = shownItem(*m_frame, QStringLiteral("m_help"), QStringLiteral("m_selectproducer1"));
    QVERIFY(select);
    select->trigger();
    // The second click must find the window that is already open and not make another one.
    select->trigger();
    const QList<StandAloneSheet *> standAlone = m_frame->findChildren<StandAloneSheet *>();
    QCOMPARE(standAlone.size(), 1);
    QVERIFY(standAlone.first()->isWindow());
    QVERIFY(standAlone.first()->isVisible());
    QCOMPARE(standAlone.first()->sheet()->windowClass(), QStringLiteral("w_select_producer"));
    QVERIFY(standAlone.first()->sheet()->sheetMenu()->item(QStringLiteral("m_retrieve")));
    // A stand-alone window is not among the frame's sheets, although its content is a sheet with a
    // menu of its own.
    QCOMPARE(m_frame->sheets(), QList<Sheet *>{selection});

    // Its commands reach it while the frame has an active sheet, and nothing
    // runs once the frame has none.
    Sheet *standAloneSelection = standAlone.first()->sheet();
    standAloneSelection->setWindowTitle(QStringLiteral("S"));
    QAction *retrieve = standAloneSelection->sheetMenu()->item(QStringLiteral("m_retrieve"));
    retrieve->trigger();
    QTRY_COMPARE(FakeSheet::log, QStringList{"S:ue_retrieve"});
    QVERIFY(selection->close());
    QTRY_VERIFY(m_frame->sheets().isEmpty());
    // The frame has no active sheet any more, so this click must have no effect: after the wait
    // the log still holds the one entry from before.
    retrieve->trigger();
    QTest::qWait(20);
    QCOMPARE(FakeSheet::log, QStringList{"S:ue_retrieve"});

    // Once closed, the next click makes a new one.
    QVERIFY(standAlone.first()->close());
    // Closing has to delete the window, not merely hide it; otherwise findChildren() would still
    // report it and the next request would have an old window to show again.
    QTRY_VERIFY(m_frame->findChildren<StandAloneSheet *>().isEmpty());
    m_frame->openWindow(QStringLiteral("w_select_producer"));
    QCOMPARE(m_frame->findChildren<StandAloneSheet *>().size(), 1);
}

void FrameTest::cascadeArrangesTheSheets()
{
    FakeSheet *first = open(QStringLiteral("w_agency_info"), QStringLiteral("A"), 4);
    FakeSheet *second = open(QStringLiteral("w_agency_info"), QStringLiteral("B"), 4);
    QVERIFY(first && second);
    // Both sheets start at the same point, so any difference in position afterwards comes from the
    // cascade. What is moved is the surrounding subwindow, not the sheet inside it.
    for (Sheet *sheet : {first, second})
        sheet->parentWidget()->move(40, 40);
    shownItem(*m_frame, QStringLiteral("m_window"), QStringLiteral("m_cascade"))->trigger();
    const QPoint a = first->parentWidget()->pos();
    const QPoint b = second->parentWidget()->pos();
    QVERIFY2(a != b, "cascaded sheets do not lie on one another");
    // Both coordinates must differ: sheets laid side by side would differ in one direction only.
    QVERIFY(a.x() != b.x() && a.y() != b.y());
}

void FrameTest::loadNewRates_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QList<int>>("rateYears");
    QTest::addColumn<bool>("enabled");
    for (const QString &backend : TestDatabase::backends()) {
        // The day is fixed in 1999, and the item is enabled when the newest stored year lies
        // before it: 1998 enables, 1999 and 2000 do not. The pair 1997 and 1999 shows that the
        // newest year decides, since 1997 alone would enable it. An empty table leaves the item
        // disabled.
        QTest::addRow("%s: newest 1998", qPrintable(backend)) << backend << QList<int>{1996, 1998} << true;
        QTest::addRow("%s: newest 1999", qPrintable(backend)) << backend << QList<int>{1997, 1999} << false;
        QTest::addRow("%s: newest 2000", qPrintable(backend)) << backend << QList<int>{2000} << false;
        QTest::addRow("%s: empty rate table", qPrintable(backend)) << backend << QList<int>{} << false;
    }
}

void FrameTest::loadNewRates()
{
    QFETCH(QString, backend);
    QFETCH(QList<int>, rateYears);
    QFETCH(bool, enabled);
    // The shared frame has no part in this test; the rows and the day must be in place before the
    // frame under test is built.
    m_frame.reset();
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    for (int year : rateYears) {
        QVERIFY(db.exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                       "practice_code, coverage, r_span, rate) VALUES ('46', '017', %1, '026', "
                                       "'003', 0.75, 'R05', 0.04)")
                            .arg(year)));
    }
    // On the last day of the year the current year is still 1999, so rates for 1999 count as
    // loaded and those of 1998 as old.
    Clock::setToday(QDate(1999, 12, 31));
    // Declared after the database, this local frame is destroyed before it, in the same order as
    // in cleanup().
    w_mdi_main frame(db.connection());
    QAction *loadNewRates = frame.mainMenuItem(QStringLiteral("m_loadnewrates1"));
    QVERIFY(loadNewRates);
    QCOMPARE(loadNewRates->isEnabled(), enabled);
    QCOMPARE(frame.frameToolbar()->widgetForAction(loadNewRates)->isEnabled(), enabled);
}

void FrameTest::unreadableCalendarIsTold()
{
    m_frame.reset();
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // Another program stored a year no calendar has; 67560 would wrap to 2024.
    QVERIFY(db.exec(QStringLiteral("DROP TABLE current_nisilage_rate")));
    // The new table has a year column and nothing else, so a single number makes a complete row.
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE current_nisilage_rate (year INTEGER)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO current_nisilage_rate VALUES (67560)")));
    QVERIFY(db.connection().commit());
    // This year gives the check its force. Cut to 16 bits, 67560 - 65536 is 2024, which lies
    // before 2025 and would enable the item; a disabled item therefore shows that the number was
    // not wrapped.
    Clock::setToday(QDate(2025, 6, 1));
    // The recorder must exist before the frame, because the message arises from the frame's own
    // start-up.
    RecordingMessages messages;
    w_mdi_main frame(db.connection());
    QVERIFY(!frame.mainMenuItem(QStringLiteral("m_loadnewrates1"))->isEnabled());
    // The message may come only when the event loop runs after the constructor, so it is awaited.
    // Exactly one is expected.
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().icon, Messages::Icon::StopSign);
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("67560"))
                 && messages.shown.first().text.contains(QLatin1String("current_nisilage_rate")),
             qPrintable(messages.shown.first().text));
}

namespace {
// The window maker registered below stays registered after the test function has returned. Its
// state lives at namespace scope, since captured references to locals would dangle by then.
int firstRunWindowsMade = 0;
bool firstRunWindowBuilt = false; // whether a library provides the window
}

void FrameTest::firstRunCompanyWindow_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<int>("companies"); // -1: the count fails, the table is gone
    QTest::addColumn<bool>("opens");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::addRow("%s: no company", qPrintable(backend)) << backend << true << 0 << true;
        QTest::addRow("%s: one company", qPrintable(backend)) << backend << true << 1 << false;
        QTest::addRow("%s: two companies", qPrintable(backend)) << backend << true << 2 << false;
        // A count that fails is treated like a count of zero: the window opens.
        QTest::addRow("%s: count fails", qPrintable(backend)) << backend << true << -1 << true;
        QTest::addRow("%s: no company, window not built", qPrintable(backend)) << backend << false << 0 << false;
    }
}

void FrameTest::firstRunCompanyWindow()
{
    QFETCH(QString, backend);
    QFETCH(bool, registered);
    QFETCH(int, companies);
    QFETCH(bool, opens);
    m_frame.reset();
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // With -1 this loop does not run at all, and the table is dropped instead, so that the frame's
    // count meets an error.
    for (int i = 0; i < companies; ++i)
        QVERIFY(db.exec(QStringLiteral("INSERT INTO company_db (company_nm) VALUES ('Company %1')").arg(i)));
    if (companies < 0)
        QVERIFY(db.exec(QStringLiteral("DROP TABLE company_db")));
    firstRunWindowsMade = 0;
    firstRunWindowBuilt = registered;
    WindowFactory::add(QStringLiteral("w_comp_info_org"), [](Connection &, SheetHost *, QWidget *parent) {
        // A null result plays the part of a program without this window: the frame asks for it,
        // gets nothing and must carry on.
        if (!firstRunWindowBuilt)
            return static_cast<QWidget *>(nullptr);
        ++firstRunWindowsMade;
        auto *window = new QWidget(parent, Qt::Window);
        window->setObjectName(QStringLiteral("w_comp_info_org"));
        return window;
    });
    w_mdi_main frame(db.connection());
    frame.show();
    // Neither the constructor nor show() may open the window; it has to come from the event loop,
    // which first runs in the wait on the next line.
    QCOMPARE(firstRunWindowsMade, 0); // not before the frame stands
    QTest::qWait(20);
    QCOMPARE(firstRunWindowsMade, opens ? 1 : 0);
    auto *window = frame.findChild<QWidget *>(QStringLiteral("w_comp_info_org"));
    QCOMPARE(window != nullptr, opens);
    if (window) {
        QVERIFY(window->isWindow());
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
    }
    // The failed count leaves the operator's transaction usable.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO state_abbrev (state_abbrev) VALUES ('SD')")));
    // The maker stays registered and later tests start with a new database, so without this their
    // frames could open the window as well.
    firstRunWindowBuilt = false;
}

void FrameTest::exitAsksEverySheetAndStopsAtARefusal_data()
{
    QTest::addColumn<QString>("exitFrom"); // the menu whose Exit is clicked
    QTest::newRow("m_main") << "m_main";
    QTest::newRow("m_sheet_producer") << "w_producer_farm_info";
    QTest::newRow("m_agency_sheet") << "w_agency_info";
}

void FrameTest::exitAsksEverySheetAndStopsAtARefusal()
{
    QFETCH(QString, exitFrom);
    FakeSheet *unchanged = open(QStringLiteral("w_select_producer"), QStringLiteral("A"));
    FakeSheet *discarding = open(QStringLiteral("w_producer_farm_info"), QStringLiteral("B"));
    FakeSheet *refusing = open(QStringLiteral("w_newproducer_farm_info"), QStringLiteral("C"));
    QVERIFY(unchanged && discarding && refusing);
    // Sheet A keeps no unsaved changes, so it must never be asked. B answers Discard by default
    // and C answers Cancel.
    discarding->unsaved = refusing->unsaved = true;
    refusing->answer = Sheet::CloseAnswer::Cancel;
    auto clickExit = [&] {
        if (exitFrom == QLatin1String("m_main")) {
            m_frame->mainMenuItem(QStringLiteral("m_selectproducer"))->trigger();
            return;
        }
        // For a sheet's menu each click opens a further sheet D and uses its Exit item. D has no
        // unsaved changes, so it adds no question to the counters checked below.
        FakeSheet *owner = open(exitFrom, QStringLiteral("D"));
        owner->sheetMenu()->item(QStringLiteral("m_selectproducer"))->trigger();
    };
    clickExit();
    QVERIFY2(m_frame->isVisible(), "a Cancel keeps the program running");
    // B was asked and agreed before C refused, so both have one question. That makes B the telling
    // case for the next checks: its Discard must have no consequence.
    QCOMPARE(discarding->closeQuestions, 1);
    QCOMPARE(refusing->closeQuestions, 1);
    QCOMPARE(unchanged->closeQuestions, 0);
    // Nothing was settled or closed: the answer before the Cancel is not acted on.
    QCOMPARE(discarding->settled, 0);
    QTest::qWait(20);
    for (FakeSheet *sheet : {unchanged, discarding, refusing})
        QVERIFY(m_frame->sheets().contains(sheet));

    refusing->answer = Sheet::CloseAnswer::Discard;
    clickExit();
    QVERIFY(!m_frame->isVisible());
    // The second attempt asks again from the start: B's earlier answer is not remembered, so both
    // counters go from 1 to 2.
    QCOMPARE(discarding->closeQuestions, 2);
    QCOMPARE(refusing->closeQuestions, 2);
    QCOMPARE(unchanged->closeQuestions, 0);
    // The frame is hidden at once, but its sheets may be removed only when the event loop runs.
    QTRY_VERIFY(m_frame->sheets().isEmpty());
}

// QTEST_MAIN provides the QApplication that the widgets need and runs the private slots in the
// order of their declaration.
QTEST_MAIN(FrameTest)
#include "tst_Frame.moc"
