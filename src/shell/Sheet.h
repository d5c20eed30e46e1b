#pragma once

#include <QWidget>

class Connection;
class SheetHost;
class SheetMenu;

// A working window of the frame. It carries its own menu instance, which the
// frame shows while the sheet is active; menu commands reach it as posted
// events (its `ue_*` slots), run after the click that posted them.
class Sheet : public QWidget
{
    Q_OBJECT

public:
    Sheet(Connection &sqlca, SheetHost *host, QWidget *parent = nullptr);

    // The class name ("w_producer_farm_info") and the menu it carries
    // ("m_sheet_producer").
    virtual QString windowClass() const = 0;
    virtual QString menuName() const = 0;

    // Set by the frame before the sheet is shown.
    void setSheetMenu(SheetMenu *menu);
    SheetMenu *sheetMenu() const { return m_menu; }
    SheetHost *host() const { return m_host; }
    Connection &sqlca() const { return m_sqlca; }

    // Queues the named event; a name the sheet does not define is ignored.
    // Returns whether the sheet defines it.
    bool post(const char *event);

    // Closing a sheet with changes asks first. The frame's Exit asks every
    // sheet before it settles the answers, and closes none until all have
    // answered.
    enum class CloseAnswer { Save, Discard, Cancel };
    virtual bool hasUnsavedChanges() const { return false; }
    // Asks the operator what to do with the changes; does nothing yet.
    virtual CloseAnswer askBeforeClosing() { return CloseAnswer::Discard; }
    // Saves or takes back what was written; false (told) when the sheet must
    // stay open, as after a failed save.
    virtual bool settleBeforeClosing(CloseAnswer) { return true; }
    // Closes without asking again, once the answer has been settled.
    bool closeSettled();

protected:
    // Asked before the sheet closes, whichever way (its close box, a menu
    // command): false keeps it open. By default the question above.
    virtual bool queryClose();
    void closeEvent(QCloseEvent *event) override;

private:
    Connection &m_sqlca;
    SheetHost *m_host;
    SheetMenu *m_menu = nullptr;
    bool m_settled = false;
};
