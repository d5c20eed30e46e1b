#pragma once

#include <QWidget>

class QTextBrowser;

// The program's help: pages compiled into the program, one for each window,
// browsed from a contents page. Not modal, so the operator can follow a page
// while working in the window it describes.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent = nullptr);

    static QUrl contentsPage();
    void showContents();
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};
