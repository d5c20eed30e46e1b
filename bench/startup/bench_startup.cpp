// Prints how long the program takes from start to the frame on screen: the
// Qt application, reading the configuration, connecting, the schema check,
// the calendar queries and the frame's first paint.
//
// usage: bench_startup CONFIGURATION_FILE [RUNS]
#include "Application.h"
#include "w_mdi_main.h"

#include <QApplication>
#include <QElapsedTimer>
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
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench_startup CONFIGURATION_FILE [RUNS]\n");
        return 2;
    }
    const int runs = arguments.size() > 2 ? arguments.at(2).toInt() : 20;

    std::vector<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        Application tuvary(arguments.at(1));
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
