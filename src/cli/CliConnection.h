#pragma once

#include "cli/ExitStatus.h"
#include "data/DatabaseErrorLine.h"

#include <QString>

class Connection;
class QCommandLineParser;

// The connection options every subcommand takes: --dbms, --database and
// --dbparm, each falling back to the configuration file. A --database without
// --dbms names a SQLite file, and then the configuration file is not read.
namespace CliConnection {

void addOptions(QCommandLineParser &parser);
// Fills the connection's settings from the options and the configuration
// file; false, after printing which file is missing or unreadable, when the
// options do not name the database and the file gives no settings.
bool applySettings(const QCommandLineParser &parser, Connection &connection);
// Applies the settings and connects; on failure prints the reason on stderr
// (the database's code and text, never DbParm) and returns false.
bool connect(const QCommandLineParser &parser, Connection &connection);

// Refuses, printing why, a file named on the command line that is one of the
// connected database's own (the database, its log, shared memory or
// journal): reading or writing it behind SQLite's back breaks its locks or
// replaces the database. True when refused.
bool refuseDatabaseFile(const Connection &connection, const QString &path);

} // namespace CliConnection

// Prints "tuvary-cli: message" on stderr.
void printCliError(const QString &message);
