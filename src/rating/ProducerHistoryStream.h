#pragma once

#include "data/ProducerKey.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Connection;
class HistoryRows;
class SnapshotQueries;

// Every producer in key order, each with its crop-history rows in ascending
// year order, read as one ordered stream from one statement over the join of
// producer_info and farm_info: no statement per producer, and one snapshot
// of both tables. Values are read as the worksheet's history grid reads
// them: to the column's places, and a stored value that is not a number as
// empty. Each engine reads through its own client library: the rows pass by
// the million, and the generic SQL layer's record and value per cell would
// cost more than the rating itself.
class ProducerHistoryStream
{
public:
    // The stream over every producer, or over the one named; null, with
    // `error` set, when the statement cannot be run.
    static std::unique_ptr<ProducerHistoryStream> open(Connection &sqlca, const std::optional<ProducerKey> &only,
                                                       QString *error);

    virtual ~ProducerHistoryStream() = default;

    // The next producer: its key, its rows, and one notice for each stored
    // value that is not a number ("not_a_number:farm_info:YEAR:COLUMN").
    // False at the end, or when reading failed (error() then says why).
    virtual bool next(ProducerKey &key, HistoryRows &rows, QStringList &notices) = 0;
    QString error() const { return m_error; }
    // Where the stream reads in a snapshot of its own, which the
    // connection's statements do not share: statements in that snapshot.
    // Null where the connection reads what the stream reads.
    virtual SnapshotQueries *snapshotQueries() { return nullptr; }

protected:
    // The statement, filtered to one producer by `producerFilter` (or not):
    // the producer's key columns, then farm_info.ssn_taxid (null for a
    // producer without history rows) and the history columns (year,
    // liability, indemnity, acres_plt, yield). With `yearsOrdered` each
    // producer's rows come in ascending year order, as a worksheet retrieves
    // them; else the reader puts them in that order itself. `withRowId`
    // appends SQLite's rowid of the producer row, which tells one producer's
    // rows from the next by a single whole number.
    static QString statement(const QString &producerFilter, bool yearsOrdered, bool withRowId = false);
    // The places of each value column (year, liability, indemnity, acres_plt, yield).
    static const int *historyPlaces();
    static constexpr int historyColumnCount = 5;
    static const char *historyColumnName(int column);

    // The notice for a stored value of `column` that is no number, in the row of `year`.
    static QString notANumber(const QString &year, int column);

    QString m_error;
};
