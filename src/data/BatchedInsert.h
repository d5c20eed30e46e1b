#pragma once

#include "data/BulkWriter.h"
#include "data/PostgresCopy.h"

#include <QStringList>

#include <vector>

// Writes rows into the named columns of a table, in batches on PostgreSQL,
// where each statement is a round trip to the server: a load of a million
// rates one INSERT a row took over a minute. A batch is one COPY of its rows
// under a savepoint. When the server refuses it (a taken key does too), it is
// undone and its rows are written again one by one, so that the row at fault
// is found and its failure recorded as a single insert records it; when the
// connection fails, the batch's first row is named and none goes again. On
// SQLite, where a statement costs no round trip, each row is written at once.
// After a failure the rows held behind the one that failed stay held: a
// caller that goes on past a taken key (replacing the stored row, say) writes
// them with flush().
class BatchedInsert
{
public:
    BatchedInsert(Connection &connection, const QString &table, const QStringList &columns,
                  BulkWriter::TakenKey takenKey, int batchRows = defaultBatchRows);
    ~BatchedInsert();
    BatchedInsert(const BatchedInsert &) = delete;
    BatchedInsert &operator=(const BatchedInsert &) = delete;

    bool isPrepared() const { return m_single.isPrepared(); }

    // Writes the row, or holds it for its batch; `tag` (a record number, say)
    // names it if it fails. False when a row failed, now or in the batch this
    // row completed: failedTag() and keyTaken() tell which and how.
    bool insert(const std::vector<CellValue> &row, qint64 tag);
    // Writes the rows held.
    bool flush();

    qint64 failedTag() const { return m_failedTag; }
    // The values of the row that failed.
    const std::vector<CellValue> &failedRow() const { return m_failedRow; }
    // The row that failed was not written because the table holds its key
    // (with BulkWriter::TakenKey::Skipped); the transaction goes on.
    bool keyTaken() const { return m_failedForKey; }

    static const int defaultBatchRows = 5000;

private:
    bool writeOneByOne();
    // Records the held row as the one that failed; the rows after it stay.
    bool failedAt(size_t row, bool forKey);

    int m_batchRows;
    BulkWriter m_single;
    PostgresCopy m_copy;
    std::vector<std::vector<CellValue>> m_held;
    std::vector<qint64> m_heldTags;
    qint64 m_failedTag = -1;
    bool m_failedForKey = false;
    std::vector<CellValue> m_failedRow;
};
