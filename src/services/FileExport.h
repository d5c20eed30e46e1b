#pragma once

#include "exchange/ExchangeTable.h"
#include "exchange/TableExport.h"
#include "services/Failure.h"

#include <QStringList>

class Connection;

// Writes the producers or the crop histories into a file that import takes
// back (see TableExport), never into a file of the database's own.
namespace FileExport {

struct Outcome
{
    Failure failure;
    long rows = 0;
    // Stored values that are no numbers, written empty, as "column of row KEY".
    QStringList unreadableValues;
};

Outcome run(Connection &connection, const ExchangeTable &table, const QString &path, TableExport::Format format);

} // namespace FileExport
