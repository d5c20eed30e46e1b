/*
 * Holds the menus as tables of items, put together from small helpers and looked up by name. Each
 * table is one flat list in which a menu-bar item owns the drop-down items up to the next menu-bar
 * item, so the order of the pieces decides both the menu structure and the default button order.
 * Pieces shared between sheet menus are functions returning lists, joined with +. The tables only
 * describe commands and targets; nothing is opened or posted here.
 */
#include "app/MenuDefinitions.h"

namespace {

using Item = MenuItemDefinition;

// Makes a menu-bar item: dropDown is false, so the items listed after it land in its drop-down. It
// has no target and no window list position, and a tool-tip is optional.
Item bar(const QString &name, const QString &text, const QString &toolTip = {})
{
    return {name, text, false, MenuCommand::MenuBarItem, {}, 0, toolTip};
}

// Makes a drop-down item without icon or tool-tip, so it gets no toolbar button unless it is
// passed through withButton(). The meaning of target follows the command: a window class for the
// open commands, an event name for PostToSheet, and nothing for the others.
Item entry(const QString &name, const QString &text, MenuCommand command, const QString &target = {},
           int windowListPosition = 0)
{
    return {name, text, true, command, target, windowListPosition};
}

// Takes the item by value and returns the changed copy, so it can wrap entry() inside a list. The
// icon name is what makes the builder create a button; a fallback pixmap alone would not. The
// given tool-tip replaces whatever the item had.
Item withButton(Item item, const QString &iconName, QStyle::StandardPixmap fallback, const QString &toolTip,
                int toolbarOrder = 0)
{
    item.iconName = iconName;
    item.fallbackPixmap = fallback;
    item.toolTip = toolTip;
    item.toolbarOrder = toolbarOrder;
    return item;
}

// The items every sheet menu repeats: exit, the producer commands, cascade, help.
QList<Item> fileExit()
{
    // The name m_selectproducer belongs to Exit in these tables, while Select Producer is
    // m_selectproducer1. Go by the command, not the name, when changing either. This Exit has no
    // button, unlike the one in m_main.
    return {bar(QStringLiteral("m_file"), QStringLiteral("&File")),
            entry(QStringLiteral("m_selectproducer"), QStringLiteral("E&xit"), MenuCommand::Exit)};
}

Item newProducer(int windowListPosition)
{
    // The position is a parameter because the main menu passes 5 and the sheet menus pass 4; name,
    // text and target stay the same in all of them.
    return entry(QStringLiteral("m_newproducer"), QStringLiteral("&New Producer"), MenuCommand::OpenSheet,
                 QStringLiteral("w_newproducer_farm_info"), windowListPosition);
}

QList<Item> producerSheets()
{
    // The Producer menu is named m_help here, and the Help menu is m_help1, so a lookup by name
    // must not mix them up. Neither entry has a button.
    return {bar(QStringLiteral("m_help"), QStringLiteral("&Producer")),
            entry(QStringLiteral("m_selectproducer1"), QStringLiteral("&Select Producer"), MenuCommand::OpenSheet,
                  QStringLiteral("w_select_producer"), 4),
            newProducer(4)};
}

QList<Item> windowCascade(const QString &text)
{
    // The caption is passed in because the menus differ in its capital letter. This form has no
    // button; m_sheet_producer spells out its own Window menu to add one, together with Close.
    return {bar(QStringLiteral("m_window"), QStringLiteral("Window")),
            entry(QStringLiteral("m_cascade"), text, MenuCommand::Arrange)};
}

QList<Item> help(const QString &contentsName, const QString &contentsText)
{
    // The contents item takes its name and text from the caller: m_agency_sheet calls it m_help2,
    // the other menus m_helpcontents. About opens through OpenWindow, so it uses the single shared
    // instance rather than a new sheet.
    return {bar(QStringLiteral("m_help1"), QStringLiteral("&Help")),
            entry(contentsName, contentsText, MenuCommand::Help),
            entry(QStringLiteral("m_version"), QStringLiteral("About..."), MenuCommand::OpenWindow,
                  QStringLiteral("w_version"))};
}

QList<Item> rowCommands()
{
    // Each command is posted as an event to the sheet owning the menu, so a sheet using this group
    // has to answer ue_insertrow, ue_deleterow and ue_save. All three have buttons, in this order,
    // wherever the group is added.
    return {bar(QStringLiteral("m_row"), QStringLiteral("Row")),
            withButton(entry(QStringLiteral("m_insert"), QStringLiteral("Insert"), MenuCommand::PostToSheet,
                             QStringLiteral("ue_insertrow")),
                       QStringLiteral("list-add"), QStyle::SP_ArrowDown, QStringLiteral("Insert New Row")),
            withButton(entry(QStringLiteral("m_delete"), QStringLiteral("Delete"), MenuCommand::PostToSheet,
                             QStringLiteral("ue_deleterow")),
                       QStringLiteral("list-remove"), QStyle::SP_DialogDiscardButton, QStringLiteral("Delete Row")),
            withButton(entry(QStringLiteral("m_save"), QStringLiteral("Save"), MenuCommand::PostToSheet,
                             QStringLiteral("ue_save")),
                       QStringLiteral("document-save"), QStyle::SP_DialogSaveButton,
                       QStringLiteral("Save Current Changes"))};
}

MenuDefinition m_main()
{
    // The list type is written out because a bare brace list cannot stand on the left of +. Load
    // New Rates comes first in the File menu but asks for the second button place, which leaves
    // Exit as the first button. The others follow in menu order: Select Producer, New Producer,
    // company, agency.
    return {QStringLiteral("m_main"),
            QList<Item>{bar(QStringLiteral("m_file"), QStringLiteral("&File")),
             withButton(entry(QStringLiteral("m_loadnewrates1"), QStringLiteral("Load New Rates"),
                              MenuCommand::OpenWindow, QStringLiteral("w_currates")),
                        QStringLiteral("network-transmit-receive"), QStyle::SP_ArrowDown,
                        QStringLiteral("Load New Rates"), 2),
             withButton(entry(QStringLiteral("m_selectproducer"), QStringLiteral("E&xit"), MenuCommand::Exit),
                        QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton,
                        QStringLiteral("Exit Tuvary Program")),
             bar(QStringLiteral("m_producer"), QStringLiteral("&Producer")),
             withButton(entry(QStringLiteral("m_selectproducer1"), QStringLiteral("&Select Producer"),
                              MenuCommand::OpenSheet, QStringLiteral("w_select_producer"), 5),
                        QStringLiteral("folder-open"), QStyle::SP_DirOpenIcon, QStringLiteral("Select Producer")),
             withButton(newProducer(5), QStringLiteral("contact-new"), QStyle::SP_FileDialogNewFolder,
                        QStringLiteral("New Producer")),
             bar(QStringLiteral("m_company"), QStringLiteral("Company")),
             withButton(entry(QStringLiteral("m_entercompanyinformation"), QStringLiteral("Edit Company Information"),
                              MenuCommand::OpenSheet, QStringLiteral("w_comp_info"), 4),
                        QStringLiteral("x-office-address-book"), QStyle::SP_FileDialogContentsView,
                        QStringLiteral("Edit Company Information")),
             withButton(entry(QStringLiteral("m_enteragencyinformation"), QStringLiteral("Enter Agency Information"),
                              MenuCommand::OpenSheet, QStringLiteral("w_agency_info"), 4),
                        QStringLiteral("go-home"), QStyle::SP_DirHomeIcon,
                        QStringLiteral("Enter/Edit Agency Information"))}
                + help(QStringLiteral("m_helpcontents"), QStringLiteral("help contents"))};
}

MenuDefinition m_sheet_producer()
{
    // Exit is written out instead of using fileExit(), since the print items have to stand between
    // the File menu-bar item and Exit. The eight buttons come out in menu order: the two print
    // buttons, Insert, Delete, Save, Recalculate, Close, Cascade. The preview, PDF and Show
    // Calculation items stay in the menus only.
    return {QStringLiteral("m_sheet_producer"),
            QList<Item>{bar(QStringLiteral("m_file"), QStringLiteral("&File")),
                        withButton(entry(QStringLiteral("m_printwrittenagreement"),
                                         QStringLiteral("Print Written Agreement"), MenuCommand::PostToSheet,
                                         QStringLiteral("ue_printwragre")),
                                   QStringLiteral("x-office-document"), QStyle::SP_FileLinkIcon,
                                   QStringLiteral("Print Written Agreement")),
                        withButton(entry(QStringLiteral("m_print"), QStringLiteral("Print WorkSheet"),
                                         MenuCommand::PostToSheet, QStringLiteral("ue_print")),
                                   QStringLiteral("document-print"), QStyle::SP_FileIcon,
                                   QStringLiteral("Print WorkSheet")),
                        // Beyond printing on the default printer: a look before printing, and the
                        // PDF files offices mail today.
                        entry(QStringLiteral("m_previewprint"), QStringLiteral("Print Preview WorkSheet..."),
                              MenuCommand::PostToSheet, QStringLiteral("ue_previewprint")),
                        entry(QStringLiteral("m_previewwrittenagreement"),
                              QStringLiteral("Print Preview Written Agreement..."), MenuCommand::PostToSheet,
                              QStringLiteral("ue_previewwragre")),
                        entry(QStringLiteral("m_pdfprint"), QStringLiteral("Save WorkSheet as PDF..."),
                              MenuCommand::PostToSheet, QStringLiteral("ue_pdfprint")),
                        entry(QStringLiteral("m_pdfwrittenagreement"),
                              QStringLiteral("Save Written Agreement as PDF..."), MenuCommand::PostToSheet,
                              QStringLiteral("ue_pdfwragre")),
                        entry(QStringLiteral("m_selectproducer"), QStringLiteral("E&xit"), MenuCommand::Exit)}
                + producerSheets() + rowCommands()
                + QList<Item>{bar(QStringLiteral("m_recalculate1"), QStringLiteral("Recalculate"),
                                  QStringLiteral("Recalculate")),
                              withButton(entry(QStringLiteral("m_recalculate"), QStringLiteral("Recalculate"),
                                               MenuCommand::PostToSheet, QStringLiteral("ue_recalc")),
                                         QStringLiteral("accessories-calculator"), QStyle::SP_BrowserReload,
                                         QStringLiteral("recalculate")),
                              // Beyond the recalculation itself: how it came about, step by step.
                              entry(QStringLiteral("m_showcalculation"), QStringLiteral("Show Calculation..."),
                                    MenuCommand::PostToSheet, QStringLiteral("ue_show_calculation")),
                              bar(QStringLiteral("m_window"), QStringLiteral("Window")),
                              withButton(entry(QStringLiteral("m_close"), QStringLiteral("Close"),
                                               MenuCommand::PostToSheet, QStringLiteral("ue_close")),
                                         QStringLiteral("window-close"), QStyle::SP_DialogCloseButton,
                                         QStringLiteral("Close Window")),
                              withButton(entry(QStringLiteral("m_cascade"), QStringLiteral("Cascade"),
                                               MenuCommand::Arrange),
                                         QStringLiteral("view-restore"), QStyle::SP_TitleBarNormalButton,
                                         QStringLiteral("Cascade Windows"))}
                + help(QStringLiteral("m_helpcontents"), QStringLiteral("Help Contents"))};
}

MenuDefinition m_sheet_selectproducer()
{
    // producerSheets() does not fit here because its Select Producer opens a sheet inside the
    // frame, so the Producer menu is spelled out around newProducer(). Delete shares the name
    // m_delete with the row commands but posts ue_delete, which concerns the selected producer,
    // not ue_deleterow. Only Retrieve and Delete have buttons.
    return {QStringLiteral("m_sheet_selectproducer"),
            fileExit()
                + QList<Item>{bar(QStringLiteral("m_help"), QStringLiteral("&Producer")),
                              // The selection window's own Select Producer opens a further,
                              // stand-alone selection window, without a toolbar button.
                              entry(QStringLiteral("m_selectproducer1"), QStringLiteral("&Select Producer"),
                                    MenuCommand::OpenWindow, QStringLiteral("w_select_producer")),
                              newProducer(4), bar(QStringLiteral("m_selection"), QStringLiteral("Selection")),
                              withButton(entry(QStringLiteral("m_retrieve"), QStringLiteral("Retrieve"),
                                               MenuCommand::PostToSheet, QStringLiteral("ue_retrieve")),
                                         QStringLiteral("document-open"), QStyle::SP_DialogOpenButton,
                                         QStringLiteral("Retrieve Selected Producer")),
                              withButton(entry(QStringLiteral("m_delete"), QStringLiteral("Delete"),
                                               MenuCommand::PostToSheet, QStringLiteral("ue_delete")),
                                         QStringLiteral("edit-delete"), QStyle::SP_TrashIcon,
                                         QStringLiteral("Delete Producer"))}
                + windowCascade(QStringLiteral("cascade"))
                + help(QStringLiteral("m_helpcontents"), QStringLiteral("Help Contents"))};
}

MenuDefinition m_agency_sheet()
{
    // Made wholly of shared pieces, so a change to one of those helpers changes this menu too. Its
    // buttons are the three row commands.
    return {QStringLiteral("m_agency_sheet"), fileExit() + producerSheets() + rowCommands()
                                                  + windowCascade(QStringLiteral("Cascade"))
                                                  + help(QStringLiteral("m_help2"), QStringLiteral("help contents"))};
}

MenuDefinition m_company_sheet()
{
    // Save changes posts the same ue_save as the row commands, but without Insert and Delete
    // beside it. Its tool-tip is empty, so the builder sets none and Qt falls back to the action's
    // text: the button shows and is read out as "save changes".
    return {QStringLiteral("m_company_sheet"),
            fileExit() + producerSheets()
                + QList<Item>{bar(QStringLiteral("m_save"), QStringLiteral("save")),
                              withButton(entry(QStringLiteral("m_savechanges"), QStringLiteral("save changes"),
                                               MenuCommand::PostToSheet, QStringLiteral("ue_save")),
                                         QStringLiteral("document-save"), QStyle::SP_DialogSaveButton, QString())}
                + windowCascade(QStringLiteral("Cascade"))
                + help(QStringLiteral("m_helpcontents"), QStringLiteral("help contents"))};
}

} // namespace

const MenuDefinition *MenuDefinitions::find(const QString &menuName)
{
    // Built on the first call and kept unchanged until the program ends. That lifetime matters:
    // callers get pointers into this list, and the click handlers made by MenuBuilder hold
    // references to its items. A table built anew for each call would leave them dangling. A new
    // menu can be found only once its function is added here.
    static const QList<MenuDefinition> menus = {m_main(), m_sheet_producer(), m_sheet_selectproducer(),
                                                m_agency_sheet(), m_company_sheet()};
    for (const MenuDefinition &menu : menus) {
        // The comparison is exact, including upper and lower case.
        if (menu.name == menuName)
            return &menu;
    }
    // An unknown name is an ordinary result, which MenuBuilder::build() passes on as a null menu.
    return nullptr;
}
