#pragma once

#include "data/Connection.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A throwaway SQLite database with the full schema, for the data view
// benchmarks. Failures are told on stderr.
class BenchDatabase
{
public:
    BenchDatabase();
    bool isReady() const { return m_ready; }
    Connection &connection() { return *m_connection; }

    // Runs the prepared INSERT `sql` once for each of `rows` rows, with the
    // values `bindRow` binds for that row, then commits. False at the first
    // failure.
    bool insertRows(const QString &sql, int rows, const std::function<void(QSqlQuery &insert, int row)> &bindRow);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
    bool m_ready = false;
};

// Resident and peak resident memory of this process, in megabytes.
double residentMegabytes();
double peakResidentMegabytes();
