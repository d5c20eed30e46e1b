#pragma once

#include "rating/HistoryRows.h"
#include "rating/ProducerHistoryStream.h"
#include "rating/SnapshotQueries.h"

#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// The producer stream on PostgreSQL through libpq: a server-side cursor over
// the join, fetched in large batches, so a run costs a round trip per batch
// instead of several per producer. A run over every producer reads on a
// connection of its own, made with the options of the driver's, in one
// read-only snapshot of the rows committed when the run starts. The next
// batch is asked for before this one is rated, so the server reads while the
// client rates. The run's county-table lookups go to that connection too, in
// the same snapshot (the driver's connection reads what was committed when
// each statement starts, so rates committed meanwhile by another desk would
// reach the counties met later); a lookup first takes in the batch asked for.
// One producer alone is read by one plain statement on the driver's
// connection, and so is every producer when the driver's transaction has
// written rows not yet committed (seen in that transaction only) or a second
// connection cannot be made.
class PostgresHistoryStream : public ProducerHistoryStream, private SnapshotQueries
{
public:
    static std::unique_ptr<PostgresHistoryStream> open(Connection &sqlca, const std::optional<ProducerKey> &only,
                                                       QString *error);
    ~PostgresHistoryStream() override;

    bool next(ProducerKey &key, HistoryRows &rows, QStringList &notices) override;
    SnapshotQueries *snapshotQueries() override { return m_reader ? this : nullptr; }

private:
    PostgresHistoryStream(Connection &sqlca, PGconn *db);
    // A reading connection of the stream's own, or null to read on the driver's.
    static PGconn *readerOn(PGconn *db);
    // Asks for the batch after the one held, without waiting for it.
    void askNextBatch();
    // Moves to the next row, fetching the next batch when this one is done;
    // false at the end or on an error.
    bool step();
    bool fetchBatch();
    bool isSameProducer() const;
    // Takes `result` when it has the status wanted; else records why and clears it.
    bool accept(PGresult *result, int wantedStatus);
    // Records on the connection why a statement failed (its result, or the
    // connection's own error when there is none); that reason as one line.
    QString recordFailure(PGresult *result);
    bool rows(const QByteArray &sql, const QStringList &values, QStringList *columns,
              std::vector<QStringList> *rows) override;
    std::optional<double> number(int column, int places) const;

    Connection &m_sqlca;
    PGconn *m_db;
    PGresult *m_result = nullptr;
    // The connection of its own the stream reads on; null when it reads on the driver's.
    PGconn *m_reader = nullptr;
    // A FETCH has been sent and its batch not yet taken.
    bool m_batchAsked = false;
    // The batch asked for ahead, taken in early for a statement of the run's.
    PGresult *m_batchAhead = nullptr;
    bool m_cursorOpen = false;
    bool m_ended = false;
    int m_row = -1;
    // The row m_row has not been handed out yet.
    bool m_onRow = false;
    // The key of the producer being read, as the server sent it.
    QByteArray m_keyBytes[3];
    // The producer's rows as they came, before they are put in year order.
    struct PendingRow
    {
        HistoryRows::Row row;
        QStringList notices;
    };
    std::vector<PendingRow> m_pending;
};
