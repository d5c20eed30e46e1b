#pragma once

#include "cli/ExitStatus.h"

#include <QList>
#include <QStringList>

// A subcommand of tuvary-cli. Each lives in its own file and registers itself
// with a static CliCommandRegistration; `run` gets the arguments after the
// subcommand's name and returns the exit status.
struct CliCommand
{
    const char *name;
    const char *summary;
    ExitStatus (*run)(const QStringList &arguments);
    // Draws pages with fonts, which needs a GUI application object (on the
    // offscreen platform unless QT_QPA_PLATFORM names another).
    bool drawsPages = false;
};

class QCommandLineParser;

// Prints a subcommand's --help text on stdout, its usage line naming the
// subcommand (the parser alone would name the program's path).
void printCommandHelp(const QCommandLineParser &parser, const QString &command);

class CliCommandRegistration
{
public:
    explicit CliCommandRegistration(const CliCommand &command);
    static const QList<CliCommand> &all();
};
