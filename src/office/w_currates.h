#pragma once

#include "office/RateLoadJob.h"

#include <QWidget>

#include <memory>

class Connection;
class QLabel;
class QProgressBar;
class QPushButton;
class SheetHost;

// The yearly rate load, as a window of its own over the frame that runs by
// itself once shown: three steps, each posted by the one before, telling the
// frame's status line how far it is. The import runs in posted chunks, the
// progress bar and every window repainting between them; Cancel takes the
// whole load back until the commit. The window is modal, so that no other
// window writes on the connection while the load is pending. After a load
// that succeeded it disables the frame's Load New Rates, refreshes the
// crop-year calendar, closes and says so; after one that failed it closes and
// shows why, the command left enabled for another try.
class w_currates : public QWidget
{
    Q_OBJECT

public:
    // A chunk of the import ends after about this long, so that the windows
    // repaint and answer at least this often. Shorter chunks cost the load
    // time: each pass of the event loop repaints the animated progress bar.
    static constexpr qint64 chunkMilliseconds = 100;

    w_currates(Connection &sqlca, SheetHost *host, std::unique_ptr<RateLoadJob> job, QWidget *parent = nullptr);
    ~w_currates() override;

    QLabel *currentRatesText() const { return st_current_rates; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *cancelButton() const { return cb_cancel; }

public slots:
    void ue_delete();
    void ue_load();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void loadChunk();

private:
    void open();
    void commitLoad();
    void cancelLoad();
    void finish(bool succeeded, const QString &message, bool cancelled = false);
    void showStatus(const QString &text);
    void showProgress(qint64 done, qint64 total);

    Connection &m_sqlca;
    SheetHost *m_host;
    std::unique_ptr<RateLoadJob> m_job;
    QLabel *st_current_rates;
    QProgressBar *m_progress;
    QPushButton *cb_cancel;
    bool m_opened = false;
    bool m_cancelRequested = false;
};
