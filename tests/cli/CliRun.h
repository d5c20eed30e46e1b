#pragma once

#include <QString>
#include <QStringList>

// What one run of the built tuvary-cli left behind.
struct CliRun
{
    int exitCode = -1; // -1: it did not finish, or it crashed
    QString out;
    QStringList outLines; // `out` without its empty lines
    QStringList errLines;
};

// The options that point tuvary-cli at a database; --dbparm only when there is one.
QStringList connectionOptions(const QString &dbms, const QString &database, const QString &dbParm);

// Runs tuvary-cli in `home`, which is also its configuration folder and the
// parent of its program folder, so that no real configuration file or rate
// file takes part. `limitFileBytes` caps the size of every file the program
// writes, as a full disk would; `outputFile` takes its standard output
// instead of the pipe.
CliRun runCli(const QStringList &arguments, const QString &home, qint64 limitFileBytes = 0,
              const QString &outputFile = QString());

// The exit status of runCliOnFullDisk when the system lets it make no full disk.
constexpr int fullDiskUnavailable = 97;

// Runs tuvary-cli as runCli does, with `fullFolder` (an existing folder) a
// file system of its own that is full; exit status fullDiskUnavailable when
// none can be made here.
CliRun runCliOnFullDisk(const QStringList &arguments, const QString &home, const QString &fullFolder);
