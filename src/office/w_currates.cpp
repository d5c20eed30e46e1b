#include "office/w_currates.h"

#include "data/Connection.h"
#include "data/Globals.h"
#include "core/Messages.h"
#include "reference/RateLoad.h"
#include "shell/SheetHost.h"
#include "shell/UncommittedWork.h"
#include "office/WindowPlacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

// The records of a chunk go in batches of this many between looks at the clock.
constexpr qint64 recordsBetweenLooks = 256;

} // namespace

w_currates::w_currates(Connection &sqlca, SheetHost *host, std::unique_ptr<RateLoadJob> job, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint),
      m_sqlca(sqlca), m_host(host), m_job(std::move(job)),
      st_current_rates(new QLabel(QStringLiteral("Please Wait While rates are being updated....."), this)),
      m_progress(new QProgressBar(this)), cb_cancel(new QPushButton(QStringLiteral("Cancel"), this))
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

    cb_cancel->setObjectName(QStringLiteral("cb_cancel"));
    cb_cancel->setAccessibleName(cb_cancel->text());
    connect(cb_cancel, &QPushButton::clicked, this, [this] {
        // Taken back at the next chunk: the current one is still running.
        m_cancelRequested = true;
        cb_cancel->setEnabled(false);
    });
    // Every window on the one connection waits for the load: a save elsewhere
    // would commit it half done.
    setWindowModality(Qt::ApplicationModal);
    m_job->setProgressHandler([this](qint64 done, qint64 total) { showProgress(done, total); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(st_current_rates);
    layout->addWidget(m_progress);
    layout->addWidget(cb_cancel, 0, Qt::AlignHCenter);
}

// A load still pending when the window goes is taken back.
w_currates::~w_currates()
{
    if (m_job)
        m_job->cancel();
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
    if (m_cancelRequested)
        return cancelLoad();
    showStatus(QLatin1String(RateLoadText::deleting));
    if (!m_job->begin())
        return finish(false, m_job->message());
    QMetaObject::invokeMethod(this, &w_currates::ue_load, Qt::QueuedConnection);
}

void w_currates::ue_load()
{
    showStatus(QLatin1String(RateLoadText::importing));
    QMetaObject::invokeMethod(this, &w_currates::loadChunk, Qt::QueuedConnection);
}

void w_currates::loadChunk()
{
    if (m_cancelRequested)
        return cancelLoad();
    QElapsedTimer clock;
    clock.start();
    RateLoadJob::Step step;
    do
        step = m_job->loadRecords(recordsBetweenLooks);
    while (step == RateLoadJob::Step::More && !m_cancelRequested && clock.elapsed() < chunkMilliseconds);
    switch (step) {
    case RateLoadJob::Step::More:
        // Posted behind the paint and input events that came meanwhile.
        QMetaObject::invokeMethod(this, &w_currates::loadChunk, Qt::QueuedConnection);
        return;
    case RateLoadJob::Step::Loaded:
        return commitLoad();
    case RateLoadJob::Step::Failed:
        return finish(false, m_job->message());
    }
}

// The one place where the load commits: every record is in, and nothing can
// cancel it any more.
void w_currates::commitLoad()
{
    cb_cancel->setEnabled(false);
    const bool committed = m_job->commit();
    finish(committed, committed ? QString() : m_job->message());
}

void w_currates::cancelLoad()
{
    m_job->cancel();
    finish(false, m_job->message(), true);
}

void w_currates::finish(bool succeeded, const QString &message, bool cancelled)
{
    // Committed or taken back: nothing is left for the window's end to undo.
    m_job.reset();
    if (succeeded) {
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
    if (succeeded && !f_yr_calcs(m_sqlca))
        calendarFailure = QStringLiteral("The new rates were loaded, but the crop years of the rate table cannot be "
                                         "read, so producers cannot be rated.\n\nDatabase error %1: %2")
                              .arg(m_sqlca.dbErrorCode(), m_sqlca.dbErrorText());
    close();

    // Told once the window has gone.
    QTimer::singleShot(0, QCoreApplication::instance(), [succeeded, message, cancelled, calendarFailure] {
        if (succeeded) {
            Messages::show(QLatin1String(RateLoadText::updatedTitle), QLatin1String(RateLoadText::updatedText),
                           Messages::Icon::Information, Messages::Buttons::Ok, 1);
            if (!calendarFailure.isEmpty())
                Messages::show(QStringLiteral("Crop Years"), calendarFailure, Messages::Icon::StopSign);
        } else
            Messages::show(QStringLiteral("Load New Rates"), message,
                           cancelled ? Messages::Icon::Information : Messages::Icon::StopSign, Messages::Buttons::Ok,
                           1);
    });
}

void w_currates::showStatus(const QString &text)
{
    QStatusBar *statusLine = m_host ? m_host->statusLine() : nullptr;
    if (!statusLine)
        return;
    statusLine->showMessage(text);
    // The deletion runs within its step: paint the text before it.
    statusLine->repaint();
}

void w_currates::showProgress(qint64 done, qint64 total)
{
    // The bar counts in int; a file beyond that range is shown in proportion.
    const qint64 scale = total > std::numeric_limits<int>::max() ? total / std::numeric_limits<int>::max() + 1 : 1;
    m_progress->setRange(0, int(total / scale));
    m_progress->setValue(int(done / scale));
}
