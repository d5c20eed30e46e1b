#pragma once

#include <QList>
#include <QString>

// A value of an imported file that was refused, and why.
struct ImportProblem
{
    long line = 0;  // the file's line, from 1
    QString column; // the column (or the key columns) concerned; empty for the line as a whole
    QString value;  // the text as it stands in the file
    QString reason;
};

// What an import did or, on a dry run, would have done. Nothing is written
// unless every line is good.
struct ImportReport
{
    long inserted = 0;
    long replaced = 0;
    long badLines = 0;
    // The problems of the first bad lines, in file order.
    QList<ImportProblem> problems;
    // The file as a whole cannot be taken (unreadable, no valid CSV, a wrong header).
    QString fileError;
    // The database failed; nothing was written.
    QString databaseError;
    // The rows were written and committed.
    bool written = false;

    bool succeeded() const { return fileError.isEmpty() && databaseError.isEmpty() && badLines == 0; }
};
