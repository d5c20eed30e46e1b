#pragma once

#include "RateLoadStep.h"

#include <QWidget>

class Connection;
class QLabel;
class QProgressBar;
class SheetHost;

// The yearly rate load, as a window of its own over the frame that runs by
// itself once shown: three steps, each posted by the one before, telling the
// frame's status line how far it is. After a load that succeeded it disables
// the frame's Load New Rates, refreshes the crop-year calendar, closes and
// says so; after one that failed it closes and shows why, the command left
// enabled for another try.
class w_currates : public QWidget
{
    Q_OBJECT

public:
    w_currates(Connection &sqlca, SheetHost *host, RateLoadStep load, QWidget *parent = nullptr);

    QLabel *currentRatesText() const { return st_current_rates; }
    QProgressBar *progressBar() const { return m_progress; }

public slots:
    void ue_delete();
    void ue_load();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void open();
    void showStatus(const QString &text);
    void showProgress(qint64 done, qint64 total);

    Connection &m_sqlca;
    SheetHost *m_host;
    RateLoadStep m_load;
    QLabel *st_current_rates;
    QProgressBar *m_progress;
    bool m_opened = false;
};
