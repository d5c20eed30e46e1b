#include "dataview/TypeAheadSearch.h"

namespace {

// The first entry from `start` on, wrapping round, that starts with `text`.
int firstStartingWith(const QStringList &entries, const QString &text, int start)
{
    const int count = int(entries.size());
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        if (entries.at(row).startsWith(text, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

} // namespace

TypeAheadSearch::TypeAheadSearch(int intervalMs) : m_intervalMs(intervalMs) {}

bool TypeAheadSearch::isTyping(qint64 atMs) const
{
    return !m_typed.isEmpty() && atMs - m_lastMs <= m_intervalMs;
}

int TypeAheadSearch::type(const QString &text, qint64 atMs, const QStringList &entries, int current)
{
    const bool newSearch = !isTyping(atMs);
    if (newSearch)
        m_typed.clear();
    m_typed += text;
    m_lastMs = atMs;
    if (entries.isEmpty())
        return -1;
    current = std::max(current, -1);
    // "sss" steps through the entries starting with s.
    const bool sameKey = m_typed.size() > 1 && m_typed.count(m_typed.front()) == m_typed.size();
    if (sameKey) {
        if (const int row = firstStartingWith(entries, m_typed, std::max(current, 0)); row >= 0)
            return row;
        return firstStartingWith(entries, m_typed.left(1), current + 1);
    }
    // A new search looks past the current entry; a longer text may still be it.
    return firstStartingWith(entries, m_typed, newSearch ? current + 1 : std::max(current, 0));
}
