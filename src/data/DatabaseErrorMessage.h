#pragma once

#include "data/Connection.h"

#include <QString>

class DataViewBuffer;

// What a clerk can act on, from an error of the database: a plain sentence
// for the errors a clerk meets (a key entered twice, a database file or
// folder that can no longer be written), then the database's own code and
// text on a line of their own, for whoever looks further.
struct DatabaseErrorFacts
{
    Connection::Engine engine = Connection::Engine::Unknown;
    QString code;
    QString text;
    // The table being written, empty when none.
    QString table;
    // The key found twice among the rows being written ("2020" for a crop
    // year, the producer's SSN or tax id), empty when it cannot be told.
    QString repeatedKey;
    // SQLite's file and whether it and its folder can be written.
    QString databaseFile;
    bool fileWritable = true;
    bool folderWritable = true;
};

// The lines to put below what failed: a blank line, the sentence when there
// is one, and "Database error CODE: TEXT".
QString databaseErrorDetail(const DatabaseErrorFacts &facts);
// The same for the connection's last error, with what is known of the rows
// being written (nullptr when none).
QString databaseErrorDetail(const Connection &connection, const DataViewBuffer *writing = nullptr);
