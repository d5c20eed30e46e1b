#pragma once

#include "rating/ProducerHistoryStream.h"

#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

// The producer stream on SQLite, stepping one statement through the driver's
// own handle.
class SqliteHistoryStream : public ProducerHistoryStream
{
public:
    static std::unique_ptr<SqliteHistoryStream> open(Connection &sqlca, const std::optional<ProducerKey> &only,
                                                     QString *error);
    ~SqliteHistoryStream() override;

    bool next(ProducerKey &key, HistoryRows &rows, QStringList &notices) override;

private:
    SqliteHistoryStream(Connection &sqlca, sqlite3 *db, sqlite3_stmt *statement);
    // Steps to the next row; false at the end or on an error.
    bool step();
    bool isSameProducer() const;
    // A history value as the worksheet's grid reads it; null for one that is no number.
    std::optional<double> number(int column, int places) const;
    QString failure(int code) const;

    Connection &m_sqlca;
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    // The statement stands on a row not yet handed out.
    bool m_onRow = false;
    bool m_ended = false;
    // The rowid of the producer being read.
    qint64 m_producerRowId = 0;
};
