// Prints how long the program takes from start to the frame on screen: the
// Qt application, reading the configuration, connecting, the schema check,
// the calendar queries and the frame's first paint.
//
// usage: bench_startup [CONFIGURATION_FILE] [RUNS]
// Without a configuration file it starts on a new SQLite database of its own.
#include "app/Application.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "app/w_mdi_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication qtApplication(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 2 ? arguments.at(2).toInt() : 20;
    QTemporaryDir folder;
    QString configuration = arguments.size() > 1 ? arguments.at(1) : QString();
    if (configuration.isEmpty()) {
        const QString database = folder.filePath(QStringLiteral("bench.db"));
        QFile(database).open(QIODevice::WriteOnly);
        Connection creator;
        creator.DBMS = QStringLiteral("SQLite");
        creator.Database = database;
        if (creator.connect() != 0 || !Schema::create(creator) || !creator.commit()) {
            std::fprintf(stderr, "cannot create %s\n", qUtf8Printable(database));
            return 1;
        }
        configuration = folder.filePath(QStringLiteral("tuvary.ini"));
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(QStringLiteral("[Database]\nDBMS=SQLite\nDatabase=%1\nDbParm=\n").arg(database).toUtf8());
    }

    std::vector<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        Application tuvary(configuration);
        if (!tuvary.open()) {
            std::fprintf(stderr, "start-up failed; check the configuration file\n");
            return 1;
        }
        if (!QTest::qWaitForWindowExposed(tuvary.frame()))
            return 1;
        // The first run counts from the process start, so it includes the Qt application.
        milliseconds.push_back((run == 0 ? sinceStart.nsecsElapsed() : timer.nsecsElapsed()) / 1e6);
        tuvary.close();
    }
    const double first = milliseconds.front();
    std::sort(milliseconds.begin() + 1, milliseconds.end());
    std::printf("start to frame shown, first run including the Qt application: %.1f ms\n", first);
    if (milliseconds.size() > 1)
        std::printf("start to frame shown, median of %zu further runs: %.1f ms\n", milliseconds.size() - 1,
                    milliseconds[1 + (milliseconds.size() - 1) / 2]);
    return 0;
}
