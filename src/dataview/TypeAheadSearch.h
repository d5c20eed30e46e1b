#pragma once

#include <QStringList>

#include <limits>

// Finding an entry of a list by typing the start of it, as a standard list
// does: the keys typed in quick succession make one search text ("South D"
// finds South Dakota), a pause starts a new one, and the same letter typed
// again steps to the next entry that starts with it.
class TypeAheadSearch
{
public:
    explicit TypeAheadSearch(int intervalMs);

    // Whether a search text is being typed at `atMs`: a space then belongs
    // to it rather than opening the list.
    bool isTyping(qint64 atMs) const;
    // One key's text typed at `atMs` (a clock in milliseconds); gives the row
    // of `entries` to pick, or -1 when none starts with what has been typed.
    int type(const QString &text, qint64 atMs, const QStringList &entries, int current);

private:
    int m_intervalMs;
    QString m_typed;
    qint64 m_lastMs = std::numeric_limits<qint64>::min() / 2;
};
