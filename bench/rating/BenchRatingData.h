#pragma once

#include <QString>

class Connection;

// Generated data for the rating benchmarks: county rate tables for the crop
// years 1997 to 1999 and producers with ten history years each (1990 to 1999),
// spread over the counties of state "46". The same arguments give the same rows.
namespace BenchRatingData {

// The county code of county number n (0-based): "001", "002", ...
QString countyCode(int county);

// Creates a new SQLite file with the schema and connects `connection` to it.
bool createDatabase(Connection &connection, const QString &path);

// Fills the rate tables and the producers in one transaction with prepared
// inserts, and commits.
bool fill(Connection &connection, int counties, int producers);

} // namespace BenchRatingData
