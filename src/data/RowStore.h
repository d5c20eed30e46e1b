#pragma once

#include "data/CellValue.h"

#include <memory>
#include <vector>

// The rows of a buffer with their states: those in sight, those a filter set
// aside, those deleted and not yet written, and those whose written delete
// awaits the commit. Rows written but not committed remember what they were
// at the last commit, so that a transaction lost before its commit makes them
// pending again.
class RowStore
{
public:
    enum class Status { New, NewModified, NotModified, DataModified };

    // What a written row was as of the last commit.
    struct Committed
    {
        Status status;
        std::vector<CellValue> original; // empty for a new row
    };

    struct Row
    {
        std::vector<CellValue> values;
        // The values as retrieved, kept from the first change of a retrieved row.
        std::unique_ptr<std::vector<CellValue>> original;
        Status status = Status::New;
        bool selected = false;
        std::unique_ptr<Committed> uncommitted;
    };

    // The values the database holds for the row in this transaction.
    static const std::vector<CellValue> &asWritten(const Row &row);

    // Every row counts as saved: the deleted rows are forgotten, the others
    // are unchanged, and nothing awaits a commit.
    void markSaved();
    // The pending rows were written: each remembers what it was at the last
    // commit, and counts as unchanged until then.
    void keepWrittenUntilCommit();
    bool hasUncommittedWrites() const;
    // The commit came, or the writes were taken back.
    void forgetUncommittedWrites();
    // The transaction was lost: what was written is pending again.
    void restoreUncommittedWrites();
    // Puts the rows set aside by a filter back in their places.
    void restoreFiltered();

    std::vector<Row> rows;
    std::vector<Row> deleted;
    std::vector<Row> deletedUncommitted;
    // Rows set aside by a filter, each with its place in the whole set.
    std::vector<Row> filtered;
    std::vector<long> filteredAt;
};
