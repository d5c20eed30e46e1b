#pragma once

#include "exchange/CsvImport.h"
#include "services/Failure.h"

class Connection;

// Takes the rows of a CSV file into the producers or the crop histories, all
// lines or none (see CsvImport), never from a file of the database's own.
namespace FileImport {

struct Options
{
    bool replace = false;
    bool dryRun = false;
    TextEncoding encoding = TextEncoding::Utf8;
};

struct Outcome
{
    // Refused: the file cannot be read or has bad lines (the report names them).
    Failure failure;
    // What was done or, on a dry run, would be; the bad lines it found.
    ImportReport report;
};

Outcome run(Connection &connection, const ExchangeTable &table, const QString &path, const Options &options);

} // namespace FileImport
