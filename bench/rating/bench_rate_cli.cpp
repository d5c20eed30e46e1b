// Prints how many producers per second `tuvary-cli rate --all` rates from a
// SQLite database of generated producers with ten history years each.
//
// usage: bench_rate_cli [PRODUCERS] [DATABASE_FILE]
#include "BenchRatingData.h"

#include "Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

    QProcess cli;
    cli.setStandardOutputFile(output);
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    timer.restart();
    cli.start(QStringLiteral(TUVARY_CLI_PATH),
              {QStringLiteral("rate"), QStringLiteral("--all"), QStringLiteral("--today"), QStringLiteral("1999-02-01"),
               QStringLiteral("--dbms"), QStringLiteral("SQLite"), QStringLiteral("--database"), path});
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "tuvary-cli rate failed with exit status %d\n", cli.exitCode());
        return 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;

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
    return 0;
}
