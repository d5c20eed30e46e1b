#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class Connection;

// A fixed set of data to try the program on: every state and county, the
// mailing abbreviations, one company with two agencies, county rates for a
// dozen corn counties and twenty producers with their crop histories. Some of
// the producers can be rated; the others show each reason why one cannot (no
// county rates, fewer than five planted years, fewer than three non-loss
// years). The same last crop year always gives the same rows.
namespace DemoData {

// Writes the demo rows into the connection's empty tables, inside the open
// transaction and without committing. The rate table holds the three crop years ending at
// lastCropYear; the histories end there or a year earlier. On failure nothing
// is kept and the connection records the database's error.
bool fill(Connection &connection, int lastCropYear);

// The county rates a delivered rate file would bring for the crop year after
// lastCropYear: a row a county and yield band, its ten values as text in the
// rate table's column order.
QList<QStringList> nextYearRates(int lastCropYear);

// The text of demo-history.csv: crop years that four demo producers lack in
// the demo database, as a spreadsheet hands them over, one of them with a
// negative liability that an import refuses until the line is mended.
QByteArray historyCsv(int lastCropYear);

} // namespace DemoData
