/*
 * Tracks which rows still have to be written and what the database held for them at the last
 * commit. A write that should survive a rollback passes through keepWrittenUntilCommit(), which
 * turns pending states into unchanged ones and leaves a snapshot behind. Afterwards
 * forgetUncommittedWrites() drops the snapshots, or restoreUncommittedWrites() turns them back
 * into pending states. Rows set aside by a filter take part like those in sight, while deleted
 * rows move between two lists of their own.
 */
#include "data/RowStore.h"

const std::vector<CellValue> &RowStore::asWritten(const Row &row)
{
    return row.original ? *row.original : row.values;
}

void RowStore::markSaved()
{
    deleted.clear();
    deletedUncommitted.clear();
    for (std::vector<Row> *set : {&rows, &filtered}) {
        for (Row &row : *set) {
            row.uncommitted.reset();
            // A row still in the New state was never pending, so saving does not turn it into a
            // stored row.
            if (row.status == Status::New)
                continue;
            row.status = Status::NotModified;
            row.original.reset();
        }
    }
}

void RowStore::keepWrittenUntilCommit()
{
    // Remember, for each written row, what it was at the last commit; a row
    // written twice before a commit keeps what it was before the first write.
    for (std::vector<Row> *set : {&rows, &filtered}) {
        for (Row &row : *set) {
            // Only the two modified states stand for a write. The snapshot must be taken before
            // the loop below resets status and original, which it is built from.
            if (row.uncommitted || (row.status != Status::DataModified && row.status != Status::NewModified))
                continue;
            row.uncommitted = std::make_unique<Committed>(
                Committed{row.status, row.status == Status::DataModified ? (row.original ? *row.original : row.values)
                                                                         : std::vector<CellValue>()});
        }
    }
    for (Row &row : deleted) {
        // A row that only this transaction added leaves nothing to delete again.
        if (row.uncommitted && row.uncommitted->status == Status::NewModified)
            continue;
        // If a change to the row was written before its delete, original holds that change; the
        // committed values replace it, since they are what the delete must find after a rollback.
        if (row.uncommitted)
            row.original = std::make_unique<std::vector<CellValue>>(row.uncommitted->original);
        deletedUncommitted.push_back(std::move(row));
    }
    deleted.clear();
    for (std::vector<Row> *set : {&rows, &filtered}) {
        for (Row &row : *set) {
            if (row.status == Status::New)
                continue;
            row.status = Status::NotModified;
            row.original.reset();
        }
    }
}

bool RowStore::hasUncommittedWrites() const
{
    if (!deletedUncommitted.empty())
        return true;
    for (const std::vector<Row> *set : {&rows, &filtered, &deleted}) {
        for (const Row &row : *set) {
            if (row.uncommitted)
                return true;
        }
    }
    return false;
}

void RowStore::forgetUncommittedWrites()
{
    deletedUncommitted.clear();
    for (std::vector<Row> *set : {&rows, &filtered, &deleted}) {
        for (Row &row : *set)
            row.uncommitted.reset();
    }
}

void RowStore::restoreUncommittedWrites()
{
    for (std::vector<Row> *set : {&rows, &filtered}) {
        for (Row &row : *set) {
            if (!row.uncommitted)
                continue;
            if (row.uncommitted->status == Status::NewModified) {
                row.status = Status::NewModified;
                row.original.reset();
            } else {
                // The current values stay untouched, so edits made after the write are kept and
                // only the baseline goes back. With 5 committed, 6 written and 7 entered since,
                // the row is pending again as 5 to 7.
                row.original = std::make_unique<std::vector<CellValue>>(std::move(row.uncommitted->original));
                row.status = Status::DataModified;
            }
            row.uncommitted.reset();
        }
    }
    // Deleted since the write: the database still holds what it held at the commit.
    std::vector<Row> stillStored;
    for (Row &row : deleted) {
        // A row added by the lost transaction is not in the database any more, so its delete is
        // dropped.
        if (row.uncommitted && row.uncommitted->status == Status::NewModified)
            continue;
        if (row.uncommitted)
            row.original = std::make_unique<std::vector<CellValue>>(std::move(row.uncommitted->original));
        row.uncommitted.reset();
        stillStored.push_back(std::move(row));
    }
    for (Row &row : deletedUncommitted)
        stillStored.push_back(std::move(row));
    deleted = std::move(stillStored);
    deletedUncommitted.clear();
}

void RowStore::restoreFiltered()
{
    if (filtered.empty())
        return;
    std::vector<Row> whole;
    whole.reserve(rows.size() + filtered.size());
    size_t shown = 0;
    size_t aside = 0;
    while (shown < rows.size() || aside < filtered.size()) {
        // Places count from 0 in the whole set and must ascend alongside filtered. With A and C in
        // sight and B aside at place 1, A goes first, then B because 1 <= 1, then C. Once the rows
        // in sight run out, the rest follow whatever their place.
        const bool asideNext = aside < filtered.size()
                               && (shown == rows.size() || filteredAt[aside] <= long(whole.size()));
        whole.push_back(std::move(asideNext ? filtered[aside++] : rows[shown++]));
    }
    rows = std::move(whole);
    filtered.clear();
    filteredAt.clear();
}
