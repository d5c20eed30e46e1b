#pragma once

#include <QString>
#include <QStringList>

// The rate file of the rate-load benchmarks: every state, county and rate
// span a key of its own, the values varying as real rates do.
namespace BenchRateFile {

// Record `i`, its ten fields as text.
QStringList record(int i);

// Writes `rows` records as a dBase rate file and, when `csv` names a file,
// the same rows as CSV with a header line, for the sqlite3 shell to import.
// False (said on standard error) when a file cannot be written.
bool write(const QString &dbf, int rows, const QString &csv = QString());

} // namespace BenchRateFile
