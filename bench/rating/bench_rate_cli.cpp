// Prints how many producers per second `tuvary-cli rate --all` rates from a
// SQLite database of generated producers with ten history years each.
//
// With TUVARY_BASELINE_CLI naming another build of tuvary-cli (for instance
// one from before a change to the rating chain), both rate the same database
// in turns, three times each, and the best times are compared: how much the
// change costs a run that does not record the calculation.
//
// usage: bench_rate_cli [PRODUCERS] [DATABASE_FILE]
#include "BenchRatingData.h"

#include "data/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int producers = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;
    if (producers < 1) {
        std::fprintf(stderr, "usage: bench_rate_cli [PRODUCERS] [DATABASE_FILE]\n");
        return 2;
    }
    QTemporaryDir folder;
    const QString path = arguments.size() > 2 ? arguments.at(2) : folder.filePath(QStringLiteral("bench.db"));
    const QString output = folder.filePath(QStringLiteral("rated.jsonl"));

    QElapsedTimer timer;
    timer.start();
    {
        Connection sqlca;
        if (!BenchRatingData::createDatabase(sqlca, path) || !BenchRatingData::fill(sqlca, 40, producers))
            return 1;
    }
    std::printf("generated %d producers with 10 history years each in %.1f s\n", producers,
                timer.nsecsElapsed() / 1e9);

    // Seconds for one run of `cli` over the database, or -1 when it failed.
    auto rateAll = [&](const QString &cli) -> double {
        QProcess process;
        process.setStandardOutputFile(output);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer runTimer;
        runTimer.start();
        process.start(cli, {QStringLiteral("rate"), QStringLiteral("--all"), QStringLiteral("--today"),
                            QStringLiteral("1999-02-01"), QStringLiteral("--dbms"), QStringLiteral("SQLite"),
                            QStringLiteral("--database"), path});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            std::fprintf(stderr, "%s rate failed with exit status %d\n", qPrintable(cli), process.exitCode());
            return -1;
        }
        return runTimer.nsecsElapsed() / 1e9;
    };

    const double seconds = rateAll(QStringLiteral(TUVARY_CLI_PATH));
    if (seconds < 0)
        return 1;

    QFile lines(output);
    if (!lines.open(QIODevice::ReadOnly))
        return 1;
    int rated = 0;
    int count = 0;
    while (!lines.atEnd()) {
        const QByteArray line = lines.readLine();
        ++count;
        if (line.contains("\"status\":\"rated\""))
            ++rated;
    }
    if (count != producers) {
        std::fprintf(stderr, "expected %d lines, got %d\n", producers, count);
        return 1;
    }
    std::printf("tuvary-cli rate --all: %d producers (%d rated) in %.2f s: %.0f producers per second\n", count,
                rated, seconds, count / seconds);

    const QString baseline = qEnvironmentVariable("TUVARY_BASELINE_CLI");
    if (baseline.isEmpty())
        return 0;
    double best = seconds;
    double bestBaseline = -1;
    for (int turn = 0; turn < 3; ++turn) {
        const double baselineSeconds = rateAll(baseline);
        const double thisSeconds = rateAll(QStringLiteral(TUVARY_CLI_PATH));
        if (baselineSeconds < 0 || thisSeconds < 0)
            return 1;
        bestBaseline = bestBaseline < 0 ? baselineSeconds : std::min(bestBaseline, baselineSeconds);
        best = std::min(best, thisSeconds);
    }
    std::printf("rate --all against %s, best of 3 turns: this build %.2f s, baseline %.2f s: %+.1f%%\n",
                qPrintable(baseline), best, bestBaseline, (best / bestBaseline - 1) * 100);
    return 0;
}
