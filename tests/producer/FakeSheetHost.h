#pragma once

#include "shell/SheetHost.h"

#include <QAction>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>

class Connection;
class QMdiArea;
class SheetMenu;
class w_producer_farm_info;

// A stand-in for the frame: an MDI area the sheets open in, the frame's
// Select Producer item, a status line, and a record of the sheets opened.
class FakeSheetHost : public SheetHost
{
public:
    explicit FakeSheetHost(Connection &sqlca);
    ~FakeSheetHost() override;

    QAction *mainMenuItem(const QString &name) const override;
    QStatusBar *statusLine() const override;
    Sheet *openSheet(const QString &windowClass, int windowListPosition) override;
    void cascade() override {}

    // Gives the sheet its menu instance and shows it in the MDI area, as the
    // frame does; returns it.
    template<typename S>
    S *adopt(S *sheet)
    {
        show(sheet);
        return sheet;
    }
    // The edit worksheet of a producer, opened as the selection window opens it.
    w_producer_farm_info *openProducer(const QString &ssn, const QString &state, const QString &county,
                                       const QString &mailingState = QStringLiteral("SD"));
    // A menu instance with the items the producer windows switch.
    static SheetMenu *menuFor(const QString &menuName);

    QMainWindow window;
    QMdiArea *area;
    QAction *selectProducer;
    QStringList opened; // "w_producer_farm_info@5"
    QList<Sheet *> sheets;

private:
    void show(Sheet *sheet);

    Connection &m_sqlca;
};
