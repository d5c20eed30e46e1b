#pragma once

#include "Connection.h"

#include <QTemporaryDir>

#include <memory>

// A throwaway SQLite database with the full schema, for the data view benchmarks.
class BenchDatabase
{
public:
    BenchDatabase();
    bool isReady() const { return m_ready; }
    Connection &connection() { return *m_connection; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
    bool m_ready = false;
    QString m_error;
};

// Resident and peak resident memory of this process, in megabytes.
double residentMegabytes();
double peakResidentMegabytes();
