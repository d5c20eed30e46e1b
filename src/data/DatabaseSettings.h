#pragma once

#include <QString>

class Connection;

// The "Database" section of the configuration file.
struct DatabaseSettings
{
    QString dbms;
    QString database;
    QString dbParm;
    // Why the file gave no settings (it does not exist, cannot be read, or
    // has no [Database] section), naming the file; empty when it was read.
    QString problem;

    // The per-user configuration file, ~/.config/tuvary/tuvary.ini on Linux.
    static QString configurationPath();
    // Reads the section; a missing file, section or key gives one space.
    static DatabaseSettings fromFile(const QString &path);

    void applyTo(Connection &connection) const;
};
