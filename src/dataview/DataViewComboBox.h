#pragma once

#include "dataview/TypeAheadSearch.h"

#include <QComboBox>
#include <QElapsedTimer>

// The editor of a drop-down field. Typing picks the entry that starts with
// everything typed so far, spaces included ("South Dakota", not South
// Carolina once the space has opened the list); and it remembers that the
// operator picked an entry, even the one already shown, since choosing a
// value again is an entry of its own.
class DataViewComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DataViewComboBox(QWidget *parent = nullptr);

    bool picked() const { return m_picked; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList entries() const;

    TypeAheadSearch m_search;
    QElapsedTimer m_clock;
    bool m_picked = false;
};
