// Prints how the batch commands grow: rate --all (SQLite and PostgreSQL),
// import history, export history (CSV, and XLSX at 100,000 rows) and the rate
// load (load-rates), at 100,000 producers (or rows) and, with
// TUVARY_BENCH_MILLION=1, also at 1,000,000.
// Each figure is a whole tuvary-cli process, its time on the clock, its
// processor time (which other work on a busy machine disturbs less) and its
// peak resident memory, beside a reference run of the same work in the same
// benchmark, and the ratios of both times:
//   rate --all, SQLite      a C loop reading the same joined rows through SQLite; the sqlite3 shell
//   rate --all, PostgreSQL  psql \copy of the same joined rows; and the SQLite run of the same data
//   import history          the sqlite3 shell's .import of the same file
//   export history          the sqlite3 shell's CSV output of the same table
//   export --format xlsx    openpyxl in write-only mode writing the same table,
//                           at 100,000 rows only (openpyxl takes minutes at a
//                           million)
//   load-rates              the sqlite3 shell's .import of the same rows as CSV;
//                           on PostgreSQL, psql \copy of them
// The PostgreSQL figures need a server: TUVARY_BENCH_PG_DBPARM holds its
// libpq keywords (scripts/bench starts a throwaway one).
//
// usage: bench_scale
//        bench_scale --make FILE SIZE   only writes the rated SQLite database of
//                                       SIZE producers to FILE, for a profiler
#include "BenchRateFile.h"
#include "BenchRatingData.h"

#include "data/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// The largest table the XLSX export is measured on.
const int xlsxRows = 100000;

// The left join keeps producers without history, whose f columns are then null. cLoop reads the
// columns by position: 0 to 2 are the producer's key, 3 repeats the tax id from farm_info, 4 to 8
// are numbers. A change to the list must be made there too.
const char joinedRowsSql[] =
    "SELECT p.ssn_taxid, p.state_code, p.county_code, f.ssn_taxid, f.year, f.liability, f.indemnity, f.acres_plt,"
    " f.yield FROM producer_info p LEFT JOIN farm_info f ON f.ssn_taxid = p.ssn_taxid"
    " AND f.stat_code = p.state_code AND f.county_code = p.county_code"
    " ORDER BY p.ssn_taxid, p.state_code, p.county_code, f.year";

// A default Run is a failed one, since ok() looks at the seconds alone. A successful run may still
// lack a peak, as that of cLoop does.
struct Run
{
    double seconds = -1;
    double peakMegabytes = -1; // -1: not measured
    double processorSeconds = -1;
    bool ok() const { return seconds >= 0; }
};

// Adds user and system time, whole seconds first and then microseconds: 1 s + 250,000 us user and
// 0 s + 500,000 us system give 1.75.
double processorSeconds(const rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program to its end, its standard output into `output` and `input`
// on its standard input; its time and its own peak memory, or a failed Run.
Run measure(const QStringList &command, const QString &output = QStringLiteral("/dev/null"),
            const QByteArray &input = {})
{
    // argv only points into these byte arrays, so they are completed first and must live unchanged
    // until the child has called execvp.
    std::vector<QByteArray> arguments;
    for (const QString &argument : command)
        arguments.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const QByteArray outputPath = QFile::encodeName(output);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    // Started before the fork, so the figure includes starting the program.
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        // The pipe's read end becomes standard input. Both original descriptors are then closed,
        // because a child still holding the write end would never see the end of its input.
        dup2(pipeEnds[0], STDIN_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const int out = ::open(outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        close(out);
        execvp(argv[0], argv.data());
        // Reached only when the program could not be started. _exit skips the exit handlers and
        // output buffers copied from the parent, and the non-zero status makes the parent report a
        // failed run.
        _exit(127);
    }
    close(pipeEnds[0]);
    if (!input.isEmpty() && write(pipeEnds[1], input.constData(), size_t(input.size())) != input.size())
        std::fprintf(stderr, "%s: its input could not be written\n", argv[0]);
    // This gives the child its end of input, even when there was nothing to write. It must come
    // before the wait: a shell reading commands from its standard input would otherwise wait for
    // more while this process waits for it.
    close(pipeEnds[1]);
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children so far, which could belong to an earlier command.
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(command.join(QLatin1Char(' '))));
        return {};
    }
    // Linux gives ru_maxrss in kB, so dividing by 1024 makes it MB.
    return {timer.nsecsElapsed() / 1e9, usage.ru_maxrss / 1024.0, processorSeconds(usage)};
}

// Runs the tuvary-cli fixed at build time by TUVARY_CLI_PATH; what it prints is thrown away unless
// a file is named.
Run cli(const QStringList &arguments, const QString &output = QStringLiteral("/dev/null"))
{
    return measure(QStringList{QStringLiteral(TUVARY_CLI_PATH)} + arguments, output);
}

// The joined rows read through SQLite's own statement and summed, the least
// any reader of them can do.
Run cLoop(const QString &database)
{
    // The loop runs in this process, so its processor time is the difference of two readings, and
    // its peak stays -1 because the process's peak would include earlier work. Opening and closing
    // the database are inside the timing.
    sqlite3 *db = nullptr;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {};
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, joinedRowsSql, -1, &statement, nullptr);
    double sum = 0;
    qint64 keyBytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 3; ++column)
            keyBytes += sqlite3_column_bytes(statement, column);
        // Starts at 4 to pass over the repeated tax id. The nulls of a producer without history
        // read as 0 and leave the sum as it is.
        for (int column = 4; column < 9; ++column)
            sum += sqlite3_column_double(statement, column);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const Run run{timer.nsecsElapsed() / 1e9, -1, processorSeconds(after) - processorSeconds(before)};
    // Uses both totals, so the values read are needed, and turns a run without rows into a failed
    // one. A statement that could not be prepared ends here as well: stepping it yields no row and
    // keyBytes stays 0.
    return sum >= 0 && keyBytes > 0 ? run : Run();
}

// Prints one line for a run and its reference, with the ratios as run over reference: 3 s against
// 2 s prints 1.50. If either failed there is no ratio, and the line says so.
void print(const char *work, qint64 size, const Run &run, const char *reference, const Run &against)
{
    if (!run.ok() || !against.ok()) {
        std::printf("%-24s %8lld: failed\n", work, size);
        return;
    }
    // A peak that was not measured prints as a dash, not as a negative number.
    const QByteArray memory = against.peakMegabytes < 0 ? QByteArray("-") : QByteArray::number(against.peakMegabytes, 'f', 0) + " MB";
    std::printf("%-24s %8lld: %6.2f s (cpu %6.2f) %4.0f MB | %-25s %6.2f s (cpu %6.2f) %6s | ratio %.2f (cpu %.2f)\n",
                work, size, run.seconds, run.processorSeconds, run.peakMegabytes, reference, against.seconds,
                against.processorSeconds, memory.constData(), run.seconds / against.seconds,
                run.processorSeconds / against.processorSeconds);
    // Shows each result as soon as it is there, also when standard output is a file or a pipe and
    // therefore buffered in blocks.
    std::fflush(stdout);
}

// Writes a query's rows with a header line and returns the file's own name, or an empty string on
// failure, so that callers can chain the call and test isEmpty().
QString sqliteCsv(const QString &database, const QString &query, const QString &file)
{
    return measure({QStringLiteral("sqlite3"), QStringLiteral("-csv"), QStringLiteral("-header"), database, query},
                   file)
                   .ok()
               ? file
               : QString();
}

// Lists a table's columns in their declared order, joined by commas, as in "year,yield". The
// result is empty when the database cannot be opened or has no such table.
QString columnsOf(const QString &database, const QString &table)
{
    sqlite3 *db = nullptr;
    QString columns;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &statement, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            columns += (columns.isEmpty() ? "" : ",") + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    // Also called after a failed open, as SQLite may hand out a handle even then; closing a null
    // handle does nothing.
    sqlite3_close(db);
    return columns;
}

QStringList postgresDatabase(const QString &name, const QString &dbParm)
{
    return {QStringLiteral("--dbms"), QStringLiteral("PostgreSQL"), QStringLiteral("--database"), name,
            QStringLiteral("--dbparm"), dbParm};
}

// A new PostgreSQL database made by init; its psql connection string, or
// empty.
QString freshPostgres(const QString &dbParm, const QString &name)
{
    QString conninfo = dbParm;
    conninfo.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString server = conninfo + QStringLiteral(" dbname=postgres");
    measure({QStringLiteral("psql"), QStringLiteral("-q"), server, QStringLiteral("-c"),
             QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name)});
    if (!measure({QStringLiteral("psql"), QStringLiteral("-q"), server, QStringLiteral("-c"),
                  QStringLiteral("CREATE DATABASE %1").arg(name)})
             .ok()
        || !cli(QStringList{QStringLiteral("init")} + postgresDatabase(name, dbParm)).ok())
        return {};
    return conninfo + QStringLiteral(" dbname=") + name;
}

// The rated tables of a SQLite file copied into a new PostgreSQL database
// made by init; its psql connection string, or empty.
QString copyToPostgres(const QString &sqliteFile, const QString &dbParm, const QString &name, QTemporaryDir &dir)
{
    const QString database = freshPostgres(dbParm, name);
    if (database.isEmpty())
        return {};
    for (const char *table : {"producer_info", "farm_info", "current_nisilage_rate", "tuvary_92", "t_yield"}) {
        const QString columns = columnsOf(sqliteFile, QString::fromLatin1(table));
        const QString csv = dir.filePath(QStringLiteral("%1.csv").arg(QLatin1String(table)));
        if (sqliteCsv(sqliteFile, QStringLiteral("SELECT %1 FROM %2").arg(columns, QLatin1String(table)), csv).isEmpty()
            || !measure({QStringLiteral("psql"), QStringLiteral("-q"), database, QStringLiteral("-c"),
                         QStringLiteral("\\copy %1 (%2) FROM '%3' CSV HEADER").arg(QLatin1String(table), columns, csv)})
                    .ok())
            return {};
        QFile::remove(csv);
    }
    measure({QStringLiteral("psql"), QStringLiteral("-q"), database, QStringLiteral("-c"), QStringLiteral("ANALYZE")});
    return database;
}

QStringList sqliteDatabase(const QString &path)
{
    return {QStringLiteral("--database"), path};
}

bool initDatabase(const QString &path)
{
    return cli(QStringList{QStringLiteral("init")} + sqliteDatabase(path)).ok();
}

// A new database whose county list holds the farming counties of the
// producers of `source`: an import holds each producer's codes to that list.
bool initDatabaseWithCountiesOf(const QString &path, const QString &source)
{
    if (!initDatabase(path))
        return false;
    // DISTINCT is needed because many producers share a county. State 46 and county 008 become one
    // row named 'State 46' and 'County 008'. Single quotes in the path are doubled, since it
    // stands inside an SQL string.
    const QString counties = QStringLiteral("ATTACH '%1' AS source;"
                                            "INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                                            "SELECT DISTINCT state_code, 'State ' || state_code, county_code, "
                                            "'County ' || county_code FROM source.producer_info;")
                                 .arg(QString(source).replace(QLatin1Char('\''), QStringLiteral("''")));
    return measure({QStringLiteral("sqlite3"), path, counties}).ok();
}

void runSize(int size, const QString &pgParm)
{
    QTemporaryDir dir;
    const QString rated = dir.filePath(QStringLiteral("rated.db"));
    QElapsedTimer timer;
    timer.start();
    {
        Connection sqlca;
        if (!BenchRatingData::createDatabase(sqlca, rated) || !BenchRatingData::fill(sqlca, 40, size))
            return;
    }
    std::printf("-- %d producers with 10 history years each, generated in %.0f s\n", size, timer.nsecsElapsed() / 1e9);

    const QStringList rate{QStringLiteral("rate"), QStringLiteral("--all"), QStringLiteral("--today"),
                           QStringLiteral("1999-02-01")};
    const Run sqliteRate = cli(rate + sqliteDatabase(rated), dir.filePath(QStringLiteral("sqlite.jsonl")));
    print("rate --all, SQLite", size, sqliteRate, "C loop, same joined rows", cLoop(rated));
    print("rate --all, SQLite", size, sqliteRate, "sqlite3 shell, same rows",
          measure({QStringLiteral("sqlite3"), rated, QString::fromLatin1(joinedRowsSql)}));

    if (!pgParm.isEmpty()) {
        const QString database = QStringLiteral("tuvary_bench_%1").arg(size);
        const QString psql = copyToPostgres(rated, pgParm, database, dir);
        if (psql.isEmpty()) {
            std::printf("rate --all, PostgreSQL: the data could not be copied to the server\n");
        } else {
            const Run pgRate =
                cli(rate + postgresDatabase(database, pgParm), dir.filePath(QStringLiteral("postgresql.jsonl")));
            print("rate --all, PostgreSQL", size, pgRate, "psql \\copy, same rows",
                  measure({QStringLiteral("psql"), QStringLiteral("-q"), psql, QStringLiteral("-c"),
                           QStringLiteral("\\copy (%1) TO '/dev/null'").arg(QLatin1String(joinedRowsSql))}));
            print("rate --all, PostgreSQL", size, pgRate, "rate --all, SQLite", sqliteRate);
            QFile sqliteLines(dir.filePath(QStringLiteral("sqlite.jsonl")));
            QFile pgLines(dir.filePath(QStringLiteral("postgresql.jsonl")));
            if (sqliteLines.open(QIODevice::ReadOnly) && pgLines.open(QIODevice::ReadOnly)
                && sqliteLines.readAll() != pgLines.readAll())
                std::printf("rate --all: the PostgreSQL lines differ from the SQLite lines\n");
        }
    }
    QFile::remove(dir.filePath(QStringLiteral("sqlite.jsonl")));
    QFile::remove(dir.filePath(QStringLiteral("postgresql.jsonl")));

    // `size` history rows: the first tenth of the producers, ten years each.
    const QString producers = sqliteCsv(
        rated,
        QStringLiteral("SELECT %1 FROM producer_info ORDER BY ssn_taxid LIMIT %2")
            .arg(columnsOf(rated, QStringLiteral("producer_info")))
            .arg(size / 10),
        dir.filePath(QStringLiteral("producers.csv")));
    const QString history = sqliteCsv(
        rated,
        QStringLiteral("SELECT f.* FROM farm_info f JOIN (SELECT ssn_taxid FROM producer_info ORDER BY ssn_taxid "
                       "LIMIT %1) p ON p.ssn_taxid = f.ssn_taxid ORDER BY f.ssn_taxid, f.year")
            .arg(size / 10),
        dir.filePath(QStringLiteral("history.csv")));
    const QString ours = dir.filePath(QStringLiteral("import.db"));
    const QString shell = dir.filePath(QStringLiteral("shell.db"));
    if (producers.isEmpty() || history.isEmpty() || !initDatabaseWithCountiesOf(ours, rated)
        || !initDatabaseWithCountiesOf(shell, rated)
        || !cli(QStringList{QStringLiteral("import"), QStringLiteral("producers"), producers} + sqliteDatabase(ours)).ok()
        || !cli(QStringList{QStringLiteral("import"), QStringLiteral("producers"), producers} + sqliteDatabase(shell)).ok())
        return;
    print("import history", size,
          cli(QStringList{QStringLiteral("import"), QStringLiteral("history"), history} + sqliteDatabase(ours)),
          "sqlite3 shell .import", measure({QStringLiteral("sqlite3"), shell},
                                            QStringLiteral("/dev/null"),
                                            ".import --csv --skip 1 " + QFile::encodeName(history) + " farm_info\n"));
    print("export history", size,
          cli(QStringList{QStringLiteral("export"), QStringLiteral("history"), QStringLiteral("--out"),
                          dir.filePath(QStringLiteral("export.csv"))}
              + sqliteDatabase(ours)),
          "sqlite3 shell CSV output",
          measure({QStringLiteral("sqlite3"), QStringLiteral("-csv"), QStringLiteral("-header"), ours,
                   QStringLiteral("SELECT * FROM farm_info")},
                  dir.filePath(QStringLiteral("shell-export.csv"))));
    if (size <= xlsxRows)
        print("export --format xlsx", size,
              cli(QStringList{QStringLiteral("export"), QStringLiteral("history"), QStringLiteral("--format"),
                              QStringLiteral("xlsx"), QStringLiteral("--out"), dir.filePath(QStringLiteral("export.xlsx"))}
                  + sqliteDatabase(ours)),
              "openpyxl write-only", measure({QStringLiteral(TUVARY_PYTHON), QStringLiteral(TUVARY_OPENPYXL_EXPORT),
                                              ours, QStringLiteral("farm_info"),
                                              dir.filePath(QStringLiteral("openpyxl.xlsx"))}));

    const QString dbf = dir.filePath(QStringLiteral("currates.dbf"));
    const QString csv = dir.filePath(QStringLiteral("currates.csv"));
    const QString loaded = dir.filePath(QStringLiteral("load.db"));
    const QString shellLoaded = dir.filePath(QStringLiteral("shell-load.db"));
    if (!BenchRateFile::write(dbf, size, csv) || !initDatabase(loaded) || !initDatabase(shellLoaded))
        return;
    print("load-rates", size, cli(QStringList{QStringLiteral("load-rates"), dbf} + sqliteDatabase(loaded)),
          "sqlite3 shell .import", measure({QStringLiteral("sqlite3"), shellLoaded,
                                            QStringLiteral(".import --csv --skip 1 '%1' current_nisilage_rate").arg(csv)}));
    if (pgParm.isEmpty())
        return;
    const QString pgLoaded = QStringLiteral("tuvary_bench_load_%1").arg(size);
    const QString pgCopied = freshPostgres(pgParm, QStringLiteral("tuvary_bench_copy_%1").arg(size));
    if (freshPostgres(pgParm, pgLoaded).isEmpty() || pgCopied.isEmpty()) {
        std::printf("load-rates, PostgreSQL: the databases could not be made on the server\n");
        return;
    }
    print("load-rates, PostgreSQL", size, cli(QStringList{QStringLiteral("load-rates"), dbf} + postgresDatabase(pgLoaded, pgParm)),
          "psql \\copy of the rows", measure({QStringLiteral("psql"), QStringLiteral("-q"), pgCopied, QStringLiteral("-c"),
                                             QStringLiteral("\\copy current_nisilage_rate FROM '%1' CSV HEADER").arg(csv)}));
}

} // namespace

// Without arguments it measures each size in turn. With --make it only generates the database and
// stops, so that a profiler can run tuvary-cli on it separately.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Four arguments, as the program name counts as the first.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--make")) {
        Connection sqlca;
        return BenchRatingData::createDatabase(sqlca, arguments.at(2))
                       && BenchRatingData::fill(sqlca, 40, arguments.at(3).toInt())
                   ? 0
                   : 1;
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: bench_scale [--make FILE SIZE]\n");
        return 2;
    }
    const QString pgParm = qEnvironmentVariable("TUVARY_BENCH_PG_DBPARM");
    std::printf("work                         size:   time (processor)  peak | reference                   time (processor)   peak | ratios\n");
    std::vector<int> sizes{100000};
    if (qEnvironmentVariable("TUVARY_BENCH_MILLION") == QLatin1String("1"))
        sizes.push_back(1000000);
    else
        std::printf("(1,000,000 producers and rows too with TUVARY_BENCH_MILLION=1, scripts/bench --million)\n");
    if (pgParm.isEmpty())
        std::printf("(no PostgreSQL figures: TUVARY_BENCH_PG_DBPARM is not set)\n");
    // The sizes run one after the other, and the temporary folder of one is gone before the next
    // begins.
    for (const int size : sizes)
        runSize(size, pgParm);
    return 0;
}
