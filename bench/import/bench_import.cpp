// Prints how tuvary-cli import history grows with the file: 100,000 and
// 1,000,000 crop-history rows (ten crop years of a tenth as many producers),
// each beside the sqlite3 shell's .import of the same file into the same
// table of a database made by init with the same producers, in the same run.
// For each program: the time on the clock (median of the runs) and its peak
// resident memory (the largest of the runs), as the kernel counts them for
// the finished process.
//
// usage: bench_import [RUNS]
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

extern char **environ;

namespace {

const int yearsPerProducer = 10;
const double timeGoal = 1.3;
const double memoryGoalMb = 150;

struct Finished
{
    double ms = -1; // -1: the program failed
    double peakMb = 0;
};

// Runs the program to its end, its output discarded, and measures it.
Finished run(const QStringList &command)
{
    std::vector<QByteArray> bytes;
    for (const QString &part : command)
        bytes.push_back(part.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &part : bytes)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Finished finished;
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return finished;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(command.join(' ')));
        return finished;
    }
    finished.ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    finished.peakMb = usage.ru_maxrss / 1024.0; // kilobytes
    return finished;
}

QStringList cli(const QStringList &arguments)
{
    return QStringList{QStringLiteral(TUVARY_CLI_PATH)} + arguments;
}

bool writeFile(const QString &path, const std::function<void(QFile &)> &fill)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    fill(file);
    return file.error() == QFileDevice::NoError;
}

QByteArray ssn(int producer)
{
    return QByteArray::number(100000000 + producer);
}

// Producers of county 46/017, in the columns of producer_info.
bool writeProducers(const QString &path, int count)
{
    return writeFile(path, [count](QFile &file) {
        file.write("first_name,last_name,company_name,ssn_taxid,state_code,county_code,address,city,zip_code,"
                   "contract_number,id_type,county_name,state_abbrev,agency_cd\r\n");
        for (int producer = 0; producer < count; ++producer)
            file.write("Lars,Kvale" + QByteArray::number(producer) + ",," + ssn(producer)
                       + ",46,017,28150 SD Hwy 34,Gann Valley,57341,46017-" + QByteArray::number(producer)
                       + ",,Buffalo,SD,MRC-0105\r\n");
    });
}

// Ten crop years for each producer, in the column order of farm_info, as the
// shell's .import takes them.
bool writeHistory(const QString &path, int producers)
{
    return writeFile(path, [producers](QFile &file) {
        file.write("year,ssn_taxid,stat_code,county_code,crop_code,liability,premium,indemnity,acres_plt,yield\r\n");
        QByteArray line;
        for (int producer = 0; producer < producers; ++producer) {
            for (int year = 2000; year < 2000 + yearsPerProducer; ++year) {
                const int seed = producer * 31 + year * 7;
                line = QByteArray::number(year) + ',' + ssn(producer) + ",46,017,041,"
                       + QByteArray::number(40000 + seed % 9000) + '.' + QByteArray::number(10 + seed % 90) + ','
                       + QByteArray::number(2000 + seed % 700) + ".50," + QByteArray::number(seed % 3 * 1000 + 125)
                       + ".00," + QByteArray::number(150 + seed % 300) + ".25," + QByteArray::number(90 + seed % 80)
                       + '.' + QByteArray::number(10 + seed % 90) + "\r\n";
                file.write(line);
            }
        }
    });
}

// A database made by init with the county, mailing state and agency of the
// producers and the producers themselves; false after printing why not.
bool makeDatabase(const QString &path, const QString &producers)
{
    return run(cli({"init", "--database", path})).ms >= 0
           && run({"sqlite3", path,
                   "INSERT INTO st_cnty VALUES ('46', 'South Dakota', '017', 'Buffalo');"
                   "INSERT INTO state_abbrev VALUES ('SD');"
                   "INSERT INTO agency_db (agency_cd, agency_nm) VALUES ('MRC-0105', 'Missouri River');"})
                      .ms
                  >= 0
           && run(cli({"import", "producers", producers, "--database", path})).ms >= 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Imports a file of `rows` crop-history rows `runs` times by both programs
// and prints the figures; false when something failed.
bool benchImport(const QTemporaryDir &dir, int rows, int runs)
{
    const int producers = rows / yearsPerProducer;
    const QString producerFile = dir.filePath(QStringLiteral("producers-%1.csv").arg(rows));
    const QString historyFile = dir.filePath(QStringLiteral("history-%1.csv").arg(rows));
    const QString empty = dir.filePath(QStringLiteral("empty-%1.db").arg(rows));
    if (!writeProducers(producerFile, producers) || !writeHistory(historyFile, producers)
        || !makeDatabase(empty, producerFile))
        return false;

    std::vector<double> ours;
    std::vector<double> shell;
    double oursPeak = 0;
    double shellPeak = 0;
    for (int round = 0; round < runs; ++round) {
        const QString oursDb = dir.filePath(QStringLiteral("ours-%1-%2.db").arg(rows).arg(round));
        const QString shellDb = dir.filePath(QStringLiteral("shell-%1-%2.db").arg(rows).arg(round));
        if (!QFile::copy(empty, oursDb) || !QFile::copy(empty, shellDb))
            return false;
        const Finished import = run(cli({"import", "history", historyFile, "--database", oursDb}));
        const Finished shellImport =
            run({"sqlite3", shellDb, ".import --csv --skip 1 " + historyFile + " farm_info"});
        if (import.ms < 0 || shellImport.ms < 0)
            return false;
        ours.push_back(import.ms);
        shell.push_back(shellImport.ms);
        oursPeak = std::max(oursPeak, import.peakMb);
        shellPeak = std::max(shellPeak, shellImport.peakMb);
        QFile::remove(oursDb);
        QFile::remove(shellDb);
    }
    std::printf("import history of %d rows, median of %d runs: %.0f ms (%.2f us a row), peak memory %.0f MB; "
                "sqlite3 shell .import: %.0f ms (%.2f us a row), %.0f MB; ratio %.2f (goal at most %.1f, "
                "memory under %.0f MB)\n",
                rows, runs, median(ours), median(ours) * 1e3 / rows, oursPeak, median(shell),
                median(shell) * 1e3 / rows, shellPeak, median(ours) / median(shell), timeGoal, memoryGoalMb);
    std::fflush(stdout);
    QFile::remove(historyFile);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
    QTemporaryDir dir;
    for (int rows : {100000, 1000000}) {
        if (!benchImport(dir, rows, runs))
            return 1;
    }
    return 0;
}
