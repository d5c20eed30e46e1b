/*
 * Rows go straight through the single-row writer or gather in a held list, with their tags in a
 * parallel list, until a full batch is copied. A refused copy falls back to the single-row writer.
 * Callers must finish with flush(), since the destructor writes nothing still held.
 */
#include "data/BatchedInsert.h"

#include "data/Connection.h"

// A batch size of 1, which zero or negative requests also become, makes insert() bypass the held
// rows.
BatchedInsert::BatchedInsert(Connection &connection, const QString &table, const QStringList &columns,
                             BulkWriter::TakenKey takenKey, int batchRows)
    : m_batchRows(connection.engine() == Connection::Engine::SQLite ? 1 : std::max(1, batchRows)),
      m_single(connection, table, columns, takenKey), m_copy(connection, table, columns)
{
}

BatchedInsert::~BatchedInsert() = default;

bool BatchedInsert::insert(const std::vector<CellValue> &row, qint64 tag)
{
    if (m_batchRows == 1) {
        if (m_single.insert(row))
            return true;
        m_failedTag = tag;
        m_failedRow = row;
        m_failedForKey = m_single.keyTaken();
        return false;
    }
    m_held.push_back(row);
    m_heldTags.push_back(tag);
    return int(m_held.size()) < m_batchRows || flush();
}

bool BatchedInsert::flush()
{
    if (m_held.empty())
        return true;
    switch (m_copy.write(m_held)) {
    case PostgresCopy::Outcome::Written:
        m_held.clear();
        m_heldTags.clear();
        return true;
    case PostgresCopy::Outcome::Refused:
        return writeOneByOne();
    case PostgresCopy::Outcome::Broken:
        break;
    }
    // None of the rows can go again.
    failedAt(0, false);
    // failedAt() dropped only the first row; clearing the rest keeps a later flush() from
    // resending them.
    m_held.clear();
    m_heldTags.clear();
    return false;
}

bool BatchedInsert::failedAt(size_t row, bool forKey)
{
    m_failedTag = m_heldTags[row];
    m_failedRow = m_held[row];
    m_failedForKey = forKey;
    // If row 2 of 5 fails, rows 0 and 1 are already written, so 0 to 2 go and 3 and 4 stay.
    const auto after = std::ptrdiff_t(row) + 1;
    m_held.erase(m_held.begin(), m_held.begin() + after);
    m_heldTags.erase(m_heldTags.begin(), m_heldTags.begin() + after);
    return false;
}

// The batch was undone: its rows go again one at a time, up to the one at
// fault.
bool BatchedInsert::writeOneByOne()
{
    for (size_t row = 0; row < m_held.size(); ++row) {
        if (!m_single.insert(m_held[row]))
            return failedAt(row, m_single.keyTaken());
    }
    m_held.clear();
    m_heldTags.clear();
    return true;
}
