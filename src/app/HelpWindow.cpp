/*
 * Shows the help pages in a text browser below a row of four buttons. The browser keeps the page
 * history itself and switches Back and Forward on and off through its signals, so no navigation
 * state is held here. The constructor loads no page: the browser stays blank until showContents()
 * is called or Contents is clicked.
 */
#include "app/HelpWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window keeps this a window of its own even with a parent, which would otherwise embed it;
// the parent still deletes it.
HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("w_help"));
    setWindowTitle(QStringLiteral("Tuvary Program Help"));
    resize(720, 600);

    m_browser->setObjectName(QStringLiteral("help_page"));

    auto *contents = new QPushButton(QStringLiteral("&Contents"), this);
    contents->setObjectName(QStringLiteral("cb_contents"));
    auto *back = new QPushButton(QStringLiteral("&Back"), this);
    back->setObjectName(QStringLiteral("cb_back"));
    // Back and Forward start disabled because a new browser has no history, and its signals report
    // only later changes.
    back->setEnabled(false);
    auto *forward = new QPushButton(QStringLiteral("&Forward"), this);
    forward->setObjectName(QStringLiteral("cb_forward"));
    forward->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setObjectName(QStringLiteral("cb_close"));

    connect(contents, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
}

QUrl HelpWindow::contentsPage()
{
    // The qrc scheme reads from the program's resources, so the page must be compiled in under
    // exactly this path.
    return QUrl(QStringLiteral("qrc:/help/index.html"));
}

void HelpWindow::showContents()
{
    m_browser->setSource(contentsPage());
}
