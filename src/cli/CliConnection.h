#pragma once

#include "DatabaseErrorLine.h"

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

} // namespace CliConnection

// Prints "tuvary-cli: message" on stderr.
void printCliError(const QString &message);
