// Prints how long one recalculation of a worksheet's rating chain takes: ten
// history years, the county lookups on SQLite, the display decision; then the
// same while recording the calculation, as a worksheet with its calculation
// window open does.
//
// usage: bench_recalc [RUNS]
#include "BenchRatingData.h"

#include "core/Clock.h"
#include "data/Connection.h"
#include "data/Globals.h"
#include "rating/HistoryRows.h"
#include "rating/RatingChain.h"
#include "rating/RatingDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// Times one chain object twice over the same ten in-memory history years, first without and then
// with a RatingRecord. Only the county lookups need the database, so it is filled once, before
// either measurement starts.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Text that is not a number converts to 0 and so ends in the usage message, as 0 and negative
    // counts do.
    const int runs = arguments.size() > 1 ? arguments.at(1).toInt() : 10000;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_recalc [RUNS]\n");
        return 2;
    }
    QTemporaryDir folder;
    Connection sqlca;
    if (!BenchRatingData::createDatabase(sqlca, folder.filePath(QStringLiteral("bench.db")))
        || !BenchRatingData::fill(sqlca, 40, 1000))
        return 1;
    // The date is fixed in the last history year so that the result does not depend on the day of
    // the run, and it is set before f_yr_calcs is called.
    Clock::setToday(QDate(1999, 2, 1));
    f_yr_calcs(sqlca);

    HistoryRows rows;
    for (int year = 1990; year <= 1999; ++year)
        rows.append({double(year), 20000.0, year == 1993 ? 4000.0 : 0.0, 120.0, year == 1993 ? 61.5 : 150.25});
    RatingChain chain(rows, sqlca);
    chain.is_state_cd = QStringLiteral("46");
    // County number 7 counts from 0, so this is "008", one of the 40 counties filled above.
    chain.is_county_cd = BenchRatingData::countyCode(7);

    // Returns the median, or -1 when the producer was not rated every time.
    auto measure = [&](const char *what, RatingRecord *record) -> double {
        // A null record makes the following runs the unrecorded ones.
        chain.setRecord(record);
        std::vector<double> microseconds;
        microseconds.reserve(std::size_t(runs));
        int rated = 0;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            chain.recalc();
            const auto decision =
                RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit, record);
            microseconds.push_back(timer.nsecsElapsed() / 1e3);
            // The comparison adds 1 for a rated run and 0 for another, so the total equals runs
            // only if each run was rated.
            rated += decision.outcome == RatingDisplay::Outcome::Rated;
        }
        if (rated != runs) {
            std::fprintf(stderr, "the benchmark producer was not rated\n");
            return -1;
        }
        // Taken before the sort, which loses the order of the runs.
        const double first = microseconds.front();
        std::sort(microseconds.begin(), microseconds.end());
        // With 10000 runs the median is element 5000 and the 99th percentile element 9900 of the
        // sorted times; with a single run both are element 0.
        const double median = microseconds[microseconds.size() / 2];
        std::printf("%s: first %.1f us (prepares the lookups), median %.1f us, 99th percentile %.1f us over %d runs\n",
                    what, first, median, microseconds[microseconds.size() * 99 / 100], runs);
        return median;
    };
    if (measure("one recalculation with display decision", nullptr) < 0)
        return 1;
    RatingRecord record;
    if (measure("one recorded recalculation with display decision", &record) < 0)
        return 1;
    return 0;
}
