#pragma once

#include "rating/HistoryRows.h"
#include "rating/ProducerHistoryStream.h"

#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// The producer stream on PostgreSQL, through the driver's own libpq
// connection: a server-side cursor over the join, fetched in large batches,
// so a run costs a round trip per batch instead of several per producer. One
// producer alone is read by one plain statement.
class PostgresHistoryStream : public ProducerHistoryStream
{
public:
    static std::unique_ptr<PostgresHistoryStream> open(Connection &sqlca, const std::optional<ProducerKey> &only,
                                                       QString *error);
    ~PostgresHistoryStream() override;

    bool next(ProducerKey &key, HistoryRows &rows, QStringList &notices) override;

private:
    PostgresHistoryStream(Connection &sqlca, PGconn *db);
    // Moves to the next row, fetching the next batch when this one is done;
    // false at the end or on an error.
    bool step();
    bool fetchBatch();
    bool isSameProducer() const;
    // Takes `result` when it has the status wanted; else records why and clears it.
    bool accept(PGresult *result, int wantedStatus);
    std::optional<double> number(int column, int places) const;

    Connection &m_sqlca;
    PGconn *m_db;
    PGresult *m_result = nullptr;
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
