/*
 * Refuses a path that belongs to the database, then runs a CsvImport with the caller's options and
 * sums up its report as a single failure. The report is handed back in either case, so a caller
 * can still list the bad lines.
 */
#include "services/FileImport.h"

#include "services/OwnDatabaseFile.h"

FileImport::Outcome FileImport::run(Connection &connection, const ExchangeTable &table, const QString &path,
                                    const Options &options)
{
    Outcome outcome;
    if (outcome.failure = refuseDatabaseFile(connection, path); outcome.failure.failed())
        return outcome;
    CsvImport import(connection, table);
    import.setReplace(options.replace);
    import.setDryRun(options.dryRun);
    import.setEncoding(options.encoding);
    outcome.report = import.run(path);
    const ImportReport &report = outcome.report;
    // The first kind that applies wins: a database error hides a file error, and both hide bad
    // lines, of which only the count goes into the message.
    if (!report.databaseError.isEmpty())
        outcome.failure = Failure::databaseFailed(report.databaseError + QStringLiteral("; nothing was written"));
    else if (!report.fileError.isEmpty())
        outcome.failure = Failure::refused(report.fileError + QStringLiteral("; nothing was written"));
    else if (report.badLines > 0)
        outcome.failure = Failure::refused(QStringLiteral("%1 has %2 bad line%3; nothing was written:")
                                               .arg(path)
                                               .arg(report.badLines)
                                               .arg(report.badLines == 1 ? QString() : QStringLiteral("s")));
    return outcome;
}
