#pragma once

#include "shell/Sheet.h"

#include <QStringList>

class QAction;
class QMenu;
class w_mdi_main;

// A stand-in sheet: it carries the menu it is told, records the events that
// reach it in a shared log ("name:ue_save"), and lets a test decide whether
// it has changes and what its operator answers on closing. It defines the
// worksheets' events except ue_close.
class FakeSheet : public Sheet
{
    Q_OBJECT

public:
    FakeSheet(Connection &sqlca, SheetHost *host, QString windowClass, QString menuName);

    QString windowClass() const override { return m_windowClass; }
    QString menuName() const override { return m_menuName; }

    static QStringList log;
    bool unsaved = false;
    CloseAnswer answer = CloseAnswer::Discard;
    int closeQuestions = 0;
    int settled = 0;

    bool hasUnsavedChanges() const override { return unsaved; }
    CloseAnswer askBeforeClosing() override;
    bool settleBeforeClosing(CloseAnswer) override;

public slots:
    void ue_save() { log << windowTitle() + QStringLiteral(":ue_save"); }
    void ue_print() { log << windowTitle() + QStringLiteral(":ue_print"); }
    void ue_retrieve() { log << windowTitle() + QStringLiteral(":ue_retrieve"); }

private:
    QString m_windowClass;
    QString m_menuName;
};

// Registers a fake sheet class under a real window class name with its menu.
void registerFakeSheet(const QString &windowClass, const QString &menuName);

// The item the frame's menu bar shows under a menu-bar item, as the operator
// would click it; nullptr when it is not there.
QAction *shownItem(const w_mdi_main &frame, const QString &menuBarItem, const QString &item);
QMenu *shownMenuBarItem(const w_mdi_main &frame, const QString &menuBarItem);
