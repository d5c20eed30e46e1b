#pragma once

#include "services/DemoRateFile.h"
#include "services/Failure.h"

#include <QString>

#include <memory>

class Connection;

// Creates the tables in a new database, with the demo data when asked. It
// never touches a database that holds anything (that is refused), and when it
// fails it leaves the database as it found it.
namespace DatabaseInit {

struct Outcome
{
    Failure failure;
    // The database as its settings name it.
    QString database;
    // With the demo data: the crop years of its rate table.
    int firstCropYear = 0;
    int lastCropYear = 0;
    // The demo crop years to try an import on, written beside a new SQLite
    // file; empty when none was written (one there already is kept).
    QString demoHistory;
    // With the demo data: what became of the demo rate file.
    DemoRateFile::Outcome rateFile;
};

// The connection carries the settings and is not connected yet; init
// connects it, and closes it again to undo a SQLite file it made.
Outcome run(std::unique_ptr<Connection> connection, bool demo);

} // namespace DatabaseInit
