// Prints how long `tuvary-cli init --demo` takes on a new SQLite file, from
// starting the process to its end: creating the file and the tables, reading
// the county list and writing every demo row in one transaction. The same
// without --demo shows what the tables alone cost.
//
// usage: bench_init [RUNS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds of each run, or an empty list when a run failed.
std::vector<double> timeInit(const QStringList &extra, int runs)
{
    std::vector<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        QProcess process;
        // The demo rate file goes into the run's own program folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        process.setProcessEnvironment(environment);
        const QStringList arguments = QStringList{QStringLiteral("init"), QStringLiteral("--dbms"),
                                                  QStringLiteral("SQLite"), QStringLiteral("--database"),
                                                  dir.filePath(QStringLiteral("tuvary.db"))}
                                      + extra;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(TUVARY_CLI_PATH), arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            std::fprintf(stderr, "tuvary-cli init failed: %s\n", process.readAllStandardError().constData());
            return {};
        }
        milliseconds.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    return milliseconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 10;

    const std::vector<double> demo = timeInit({QStringLiteral("--demo")}, runs);
    const std::vector<double> tablesOnly = timeInit({}, runs);
    if (demo.empty() || tablesOnly.empty())
        return 1;
    std::printf("tuvary-cli init --demo on a new SQLite file, median of %d runs: %.1f ms (fastest %.1f ms)\n", runs,
                demo[demo.size() / 2], demo.front());
    std::printf("tuvary-cli init without demo data, median of %d runs: %.1f ms (fastest %.1f ms)\n", runs,
                tablesOnly[tablesOnly.size() / 2], tablesOnly.front());
    return 0;
}
