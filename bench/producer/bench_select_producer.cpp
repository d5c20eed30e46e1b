// The producer selection window over 100,000 producers on SQLite: from
// opening it to its first paint, and narrowing the list by a name typed into
// its filter line, one keystroke at a time (each including the repaint).
// Goals: under 1 s to the first paint, under 50 ms a keystroke.
#include "BenchDatabase.h"
#include "data/DataViewBuffer.h"
#include "dataview/DataViewForm.h"
#include "dataview/DataViewFormView.h"
#include "producer/w_select_producer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Also the row count each opened window must list, so changing it changes both the data and the
// check.
const int producerCount = 100000;

bool fillProducers(BenchDatabase &db)
{
    const QString states = QStringLiteral("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                                          "VALUES (?, ?, ?, ?)");
    // 40 states of 150 counties each, 6,000 rows. Row 151 has 151 / 150 = 1 and 151 % 150 = 1,
    // which gives state 11 and county 001.
    if (!db.insertRows(states, 40 * 150, [](QSqlQuery &insert, int i) {
            insert.addBindValue(QStringLiteral("%1").arg(10 + i / 150));
            insert.addBindValue(QStringLiteral("State %1").arg(10 + i / 150));
            insert.addBindValue(QStringLiteral("%1").arg(i % 150, 3, 10, QLatin1Char('0')));
            insert.addBindValue(QStringLiteral("County %1").arg(i % 150));
        }))
        return false;
    const QString sql = QStringLiteral("INSERT INTO producer_info (first_name, last_name, company_name, ssn_taxid, "
                                       "state_code, county_code, county_name, state_abbrev) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Values follow the placeholders in order. States run from 10 to 49 and counties from 000 to
    // 149, the same ranges as above, so each producer's pair has a county row. Producer 151, for
    // example, is in state 41, county 001.
    return db.insertRows(sql, producerCount, [](QSqlQuery &insert, int i) {
        insert.addBindValue(QStringLiteral("First%1").arg(i % 997));
        insert.addBindValue(QStringLiteral("Lastname%1").arg(i));
        // One producer in five has a company name; the others bind a null string.
        insert.addBindValue(i % 5 == 0 ? QStringLiteral("Farms Company %1").arg(i) : QString());
        insert.addBindValue(QStringLiteral("%1").arg(100000000 + i, 9, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("%1").arg(10 + i % 40));
        insert.addBindValue(QStringLiteral("%1").arg(i % 150, 3, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("County %1").arg(i % 150));
        insert.addBindValue(QStringLiteral("SD"));
    });
}

// Sorts its own copy, so the caller's list stays in the order of the runs. The list must not be
// empty; for an even count the upper of the two middle values is returned.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Tells whether the list has painted rows yet. A window that is shown but not painted does not
// count, because the goal is about what the user sees.
bool painted(const w_select_producer &window)
{
    return window.control()->formView()->paintedRows().first > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchDatabase db;
    if (!db.isReady() || !fillProducers(db))
        return 1;

    std::vector<double> opening;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Built inside the loop and after the timer starts, so constructing it is part of the
        // time, while its destruction at the end of the pass is not.
        w_select_producer window(db.connection(), nullptr);
        window.resize(window.sizeHint());
        window.show();
        // Painting happens while events are processed, so the loop has to pump them. The limit of
        // 10 seconds keeps a window that never paints from hanging the benchmark.
        while (!painted(window) && timer.elapsed() < 10000)
            QApplication::processEvents();
        opening.push_back(timer.nsecsElapsed() / 1e6);
        // A fast first paint of an incomplete list would be no result, so all producers have to be
        // there.
        if (window.list().rowcount() != producerCount) {
            std::fprintf(stderr, "listed %ld producers\n", window.list().rowcount());
            return 1;
        }
    }

    w_select_producer window(db.connection(), nullptr);
    window.resize(window.sizeHint());
    window.show();
    // Keystrokes are timed with their repaint, so the window has to be on screen before typing
    // starts.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // Ignoring case, eleven of the generated last names begin with the whole text: number 4711 and
    // numbers 47110 to 47119.
    const QString typed = QStringLiteral("lastname4711");
    std::vector<double> keystrokes;
    std::vector<long> shown;
    for (int run = 0; run < 3; ++run) {
        // Clearing the line and handling what follows from it stay outside the timer, so each run
        // starts from an empty filter without that cost in its first key.
        window.filterLine()->clear();
        QApplication::processEvents();
        for (const QChar c : typed) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(window.filterLine(), c.toLatin1());
            // Handles the events the key has queued, the repaint among them, before the time is
            // read.
            QApplication::processEvents();
            keystrokes.push_back(timer.nsecsElapsed() / 1e6);
            // Counts are kept from the first run only, one for each of the 12 characters, while
            // the times of all three runs make 36 values.
            if (run == 0)
                shown.push_back(window.list().rowcount());
        }
    }

    std::printf("w_select_producer over %d producers, SQLite, offscreen\n", producerCount);
    std::printf("  open to first paint: median %.0f ms of %zu, first %.0f ms  (goal < 1000 ms)\n", median(opening),
                opening.size(), opening.front());
    std::printf("  filter \"%s\" typed key by key: median %.1f ms, slowest %.1f ms a keystroke  (goal < 50 ms)\n",
                qPrintable(typed), median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end()));
    std::printf("  producers shown after each key:");
    for (long count : shown)
        std::printf(" %ld", count);
    std::printf("\n  resident %.1f MB, peak %.1f MB\n", residentMegabytes(), peakResidentMegabytes());
    return 0;
}
