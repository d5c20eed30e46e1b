#pragma once

#include "reference/RateInserter.h"

#include <QByteArray>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// SQLite rows through the driver's own handle: binding and stepping one
// statement directly costs a fraction of a QSqlQuery round per row.
class SqliteRateInserter : public RateInserter
{
public:
    explicit SqliteRateInserter(Connection &sqlca);
    ~SqliteRateInserter() override;

    bool prepare(const QByteArray &statement);
    bool insert(const std::vector<CellValue> &row) override;

private:
    bool recordError();

    Connection &m_sqlca;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    std::vector<QByteArray> m_texts;
    // What each parameter holds now; null after a failed bind.
    std::vector<std::optional<CellValue>> m_bound;
};
