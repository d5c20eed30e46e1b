#include "w_currates.h"

#include "Connection.h"
#include "Globals.h"
#include "Messages.h"
#include "RateLoad.h"
#include "SheetHost.h"
#include "UncommittedWork.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

w_currates::w_currates(Connection &sqlca, SheetHost *host, RateLoadStep load, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint),
      m_sqlca(sqlca), m_host(host), m_load(std::move(load)),
      st_current_rates(new QLabel(QStringLiteral("Please Wait While rates are being updated....."), this)),
      m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("w_currates"));
    setWindowTitle(QStringLiteral("Updateing Rates"));

    st_current_rates->setObjectName(QStringLiteral("st_current_rates"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(14);
    st_current_rates->setFont(font);
    st_current_rates->setAlignment(Qt::AlignCenter);

    // Busy until the load knows how many records the file holds.
    m_progress->setObjectName(QStringLiteral("pb_progress"));
    m_progress->setAccessibleName(QStringLiteral("Rates loaded"));
    m_progress->setRange(0, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(st_current_rates);
    layout->addWidget(m_progress);
}

void w_currates::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    centerOverParent(this);
    open();
}

// The rows are read and written by the load itself, streaming, so no step
// holds the table in memory; the steps before it tell the operator it began.
void w_currates::open()
{
    // The load commits at once, and with it what other windows wrote.
    if (!confirmCommitWithOtherWindows(m_sqlca, this, QStringLiteral("Loading the new rates"))) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    showStatus(QLatin1String(RateLoadText::retrieving));
    QMetaObject::invokeMethod(this, &w_currates::ue_delete, Qt::QueuedConnection);
}

void w_currates::ue_delete()
{
    showStatus(QLatin1String(RateLoadText::deleting));
    QMetaObject::invokeMethod(this, &w_currates::ue_load, Qt::QueuedConnection);
}

void w_currates::ue_load()
{
    showStatus(QLatin1String(RateLoadText::importing));
    const RateLoadOutcome outcome = m_load([this](qint64 done, qint64 total) { showProgress(done, total); });
    if (outcome.succeeded) {
        showStatus(QLatin1String(RateLoadText::done));
        showStatus(QLatin1String(RateLoadText::ready));
        if (QAction *m_loadnewrates1 = m_host ? m_host->mainMenuItem(QStringLiteral("m_loadnewrates1")) : nullptr)
            m_loadnewrates1->setEnabled(false);
    } else {
        showStatus(QLatin1String(RateLoadText::ready));
    }
    // The rates are committed; a calendar that cannot be read back leaves the
    // rate years null, and the operator must know why nobody can be rated.
    QString calendarFailure;
    if (outcome.succeeded && !f_yr_calcs(m_sqlca))
        calendarFailure = QStringLiteral("The new rates were loaded, but the crop years of the rate table cannot be "
                                         "read, so producers cannot be rated.\n\nDatabase error %1: %2")
                              .arg(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
    close();

    // Told once the window has gone.
    QTimer::singleShot(0, QCoreApplication::instance(), [outcome, calendarFailure] {
        if (outcome.succeeded) {
            Messages::show(QLatin1String(RateLoadText::updatedTitle), QLatin1String(RateLoadText::updatedText),
                           Messages::Icon::Information, Messages::Buttons::Ok, 1);
            if (!calendarFailure.isEmpty())
                Messages::show(QStringLiteral("Crop Years"), calendarFailure, Messages::Icon::StopSign);
        } else
            Messages::show(QStringLiteral("Load New Rates"), outcome.message, Messages::Icon::StopSign,
                           Messages::Buttons::Ok, 1);
    });
}

void w_currates::showStatus(const QString &text)
{
    QStatusBar *statusLine = m_host ? m_host->statusLine() : nullptr;
    if (!statusLine)
        return;
    statusLine->showMessage(text);
    // Within a step no events are handled: paint the text now.
    statusLine->repaint();
}

void w_currates::showProgress(qint64 done, qint64 total)
{
    // The bar counts in int; a file beyond that range is shown in proportion.
    const qint64 scale = total > std::numeric_limits<int>::max() ? total / std::numeric_limits<int>::max() + 1 : 1;
    m_progress->setRange(0, int(total / scale));
    m_progress->setValue(int(done / scale));
    m_progress->repaint();
}
