// Prints how long the rate load takes to bring a rate file of a million rows
// into a new SQLite database, against the sqlite3 command-line shell importing
// the same rows from CSV into the same schema in the same run, and the peak
// resident memory of the load.
//
// usage: bench_load_rates [ROWS] [RUNS]
#include "BenchRateFile.h"

#include "data/Connection.h"
#include "reference/RateLoad.h"
#include "data/Savepoint.h"
#include "data/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <vector>

namespace {

// A default Timing stands for a failed run: main stops when the wall time is negative.
struct Timing
{
    double wall = -1;
    double cpu = -1; // user and system time
};

// Adds user and system time. For RUSAGE_CHILDREN the kernel counts a child only after it has ended
// and been waited for, so a difference is meaningful only once the child is finished.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A new database file with the tables, made as tuvary-cli init makes one.
bool createDatabase(const QString &path)
{
    // Leaves an empty file at the path, which SQLite accepts as a database without tables.
    QFile(path).open(QIODevice::WriteOnly);
    Connection connection;
    connection.DBMS = QStringLiteral("SQLite");
    connection.Database = path;
    if (connection.connect() != 0 || !connection.useWriteAheadLog()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(connection.dbErrorText()));
        return false;
    }
    // Both the creation of the tables and the commit must succeed before the file counts as ready.
    Savepoint tables(connection, Savepoint::Access::Write);
    if (!Schema::create(connection) || !tables.commit()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(connection.dbErrorText()));
        return false;
    }
    return true;
}

// Counts the loaded rows, or gives -1 on failure. As main asks for at least one row, -1 can never
// pass for the expected count.
qint64 rateRows(const QString &path)
{
    Connection connection;
    connection.DBMS = QStringLiteral("SQLite");
    connection.Database = path;
    if (connection.connect() != 0)
        return -1;
    QSqlQuery query(connection.database());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM current_nisilage_rate")) && query.next()
               ? query.value(0).toLongLong()
               : -1;
}

// Times the whole shell process, including its start and its opening of the database. The
// processor time is what the total of finished children grew by, so no other child may end in
// between.
Timing shellImport(const QString &database, const QString &csv)
{
    QProcess shell;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    // The table exists already, so the shell would take the CSV header for a data row; --skip 1
    // leaves it out.
    shell.start(QStringLiteral("sqlite3"),
                {database, QStringLiteral(".import --csv --skip 1 '%1' current_nisilage_rate").arg(csv)});
    // The limit is ten minutes, given in milliseconds. A successful wait also means the child has
    // been collected, which the processor time below relies on.
    if (!shell.waitForFinished(600000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
        return {};
    }
    return {timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

// Runs the load inside this process, so its processor time comes from RUSAGE_SELF and its memory
// shows in this process's own status. The connection is opened before the clock starts and is not
// part of the figure.
Timing load(const QString &database, const QString &dbf)
{
    Connection sqlca;
    sqlca.DBMS = QStringLiteral("SQLite");
    sqlca.Database = database;
    if (sqlca.connect() != 0) {
        std::fprintf(stderr, "database: %s\n", qPrintable(sqlca.dbErrorText()));
        return {};
    }
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    const RateLoadResult result = RateLoad(sqlca).run(dbf);
    // Both times are read before the result is looked at, so that reporting an error adds nothing
    // to them.
    const Timing timing{timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - cpuBefore};
    if (!result.succeeded) {
        std::fprintf(stderr, "%s\n", qPrintable(result.message));
        return {};
    }
    return timing;
}

// Reads one field of this process's status, which Linux gives in kB, and returns it in MB, or -1
// when it is not found. A line "VmHWM:  204800 kB" gives 200.
double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the key match a whole field name, not the start of a longer one.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts the peak resident memory afresh, so that it measures what follows.
void resetPeakMemory()
{
    // Writing 5 to this file makes Linux set the peak back to the current resident size. If it
    // cannot be opened, the peak still includes earlier work.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Takes a copy, so the sort leaves the caller's order alone. Of three values it gives the second,
// of an even count the upper of the two middle ones; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// Writes the rate files once and uses them for all runs, while each run gets two new databases,
// one for the shell and one for the load. The temporary folder with everything in it goes when
// main returns.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Zero, negative or unreadable arguments become 1, so at least one row and one run exist and
    // the medians have a value to work on.
    const int rows = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 1000000;
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 3;

    QTemporaryDir dir;
    const QString dbf = dir.filePath(QStringLiteral("currates.dbf"));
    const QString csv = dir.filePath(QStringLiteral("currates.csv"));
    if (!BenchRateFile::write(dbf, rows, csv))
        return 1;

    std::vector<double> shellWall;
    std::vector<double> shellCpu;
    std::vector<double> loadWall;
    std::vector<double> loadCpu;
    double peakMegabytes = 0;
    for (int run = 0; run < runs; ++run) {
        const QString shellDatabase = dir.filePath(QStringLiteral("shell%1.db").arg(run));
        const QString loadDatabase = dir.filePath(QStringLiteral("load%1.db").arg(run));
        if (!createDatabase(shellDatabase) || !createDatabase(loadDatabase))
            return 1;
        // Taking turns at going first, so that neither always meets a warm cache.
        Timing shell;
        Timing loaded;
        // Even runs start with the shell, odd ones with the load. With three runs the shell goes
        // first in runs 0 and 2.
        if (run % 2 == 0)
            shell = shellImport(shellDatabase, csv);
        // Has to come right before the load, or the peak would still cover writing the rate files
        // and the earlier runs.
        resetPeakMemory();
        loaded = load(loadDatabase, dbf);
        // Keeps the highest peak of the runs, not their median; an unreadable status of -1 cannot
        // lower it.
        peakMegabytes = std::max(peakMegabytes, statusMegabytes("VmHWM"));
        if (run % 2 == 1)
            shell = shellImport(shellDatabase, csv);
        if (shell.wall < 0 || loaded.wall < 0)
            return 1;
        // Counted after both timings are taken, so that the check is in neither. A run that lost
        // rows would otherwise look fast.
        if (rateRows(shellDatabase) != rows || rateRows(loadDatabase) != rows) {
            std::fprintf(stderr, "a database does not hold the %d rows\n", rows);
            return 1;
        }
        shellWall.push_back(shell.wall);
        shellCpu.push_back(shell.cpu);
        loadWall.push_back(loaded.wall);
        loadCpu.push_back(loaded.cpu);
        // Only one pair of databases is kept at a time, which bounds the disk space however many
        // runs are asked for.
        QFile::remove(shellDatabase);
        QFile::remove(loadDatabase);
    }

    // The ratios divide the load by the shell, so below 1 the load is faster: 2.00 s against 2.50
    // s prints 0.80x.
    std::printf("rate load of %d rows into SQLite, median of %d runs: %.2f s (%.2f s of processor time); sqlite3 "
                "shell importing the same rows from CSV: %.2f s (%.2f s); ratio %.2fx (processor time %.2fx; goal "
                "at most 1.0x)\n",
                rows, runs, median(loadWall), median(loadCpu), median(shellWall), median(shellCpu),
                median(loadWall) / median(shellWall), median(loadCpu) / median(shellCpu));
    std::printf("peak resident memory during the load: %.0f MB (goal under 300 MB)\n", peakMegabytes);
    return 0;
}
