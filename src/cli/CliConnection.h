#pragma once

#include <QString>

class Connection;
class QCommandLineParser;

// The connection options every subcommand takes: --dbms, --database and
// --dbparm, each falling back to the configuration file.
namespace CliConnection {

void addOptions(QCommandLineParser &parser);
// Fills the connection's settings from the options and the configuration file.
void applySettings(const QCommandLineParser &parser, Connection &connection);
// Applies the settings and connects; on failure prints the database's code and
// text on stderr (never DbParm) and returns false.
bool connect(const QCommandLineParser &parser, Connection &connection);

} // namespace CliConnection

// Prints "tuvary-cli: message" on stderr.
void printCliError(const QString &message);
