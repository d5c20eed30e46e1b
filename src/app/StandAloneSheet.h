#pragma once

#include <QMainWindow>
#include <QPointer>

class Sheet;

// A sheet opened as a window of its own over the frame instead of inside it
// (the selection window's own Select Producer): the window carries the
// sheet's menu and toolbar, and closes through the sheet's close handling.
class StandAloneSheet : public QMainWindow
{
    Q_OBJECT

public:
    // Takes the sheet, which already carries its menu instance.
    StandAloneSheet(Sheet *sheet, QWidget *parent);

    Sheet *sheet() const { return m_sheet; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<Sheet> m_sheet;
};
