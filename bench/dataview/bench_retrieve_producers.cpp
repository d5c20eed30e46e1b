// Retrieves 100,000 producers into the d_select_producer buffer on SQLite and
// compares the time with a bare forward-only query loop over the same rows.
// Goals: under 0.5 s, under 150 MB resident, at most 1.5x the bare loop.
#include "BenchDatabase.h"
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

namespace {

const int producerCount = 100000;
// An odd count, so the median is a time that was really measured.
const int runs = 5;

bool fillProducers(BenchDatabase &db)
{
    const QString sql = QStringLiteral("INSERT INTO producer_info (first_name, last_name, company_name, ssn_taxid, "
                                       "state_code, county_code, address, city, zip_code, contract_number, "
                                       "county_name, state_abbrev, agency_cd) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Values go to the placeholders by position, so the order of these calls must stay that of the
    // column list above.
    return db.insertRows(sql, producerCount, [](QSqlQuery &insert, int i) {
        insert.addBindValue(QStringLiteral("First%1").arg(i % 997));
        insert.addBindValue(QStringLiteral("Lastname%1").arg(i));
        // Rows 0, 5, 10 and so on have a company; the others bind a null string, which Qt stores
        // as NULL.
        insert.addBindValue(i % 5 == 0 ? QStringLiteral("Farms Company %1").arg(i) : QString());
        // A different number for each row, from 100000000 for row 0 to 100099999 for the last.
        insert.addBindValue(QStringLiteral("%1").arg(100000000 + i, 9, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("%1").arg(10 + i % 40));
        // Padded to three digits, so row 7 gives 007 and row 157 gives 007 again.
        insert.addBindValue(QStringLiteral("%1").arg(i % 150, 3, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("%1 Main Street").arg(i));
        insert.addBindValue(QStringLiteral("Springfield"));
        insert.addBindValue(QStringLiteral("57101"));
        insert.addBindValue(QStringLiteral("C-%1").arg(i));
        insert.addBindValue(QStringLiteral("County %1").arg(i % 150));
        insert.addBindValue(QStringLiteral("SD"));
        insert.addBindValue(QStringLiteral("AG%1").arg(i % 30));
    });
}

// The bare loop: the same select, every value read and its text touched.
double bareLoopSeconds(Connection &connection, const QString &sql, int columns, long *rows)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(connection.database());
    // Has to be set before exec(). It lets the driver drop each row once it is passed instead of
    // caching the whole result.
    query.setForwardOnly(true);
    query.exec(sql);
    long count = 0;
    qsizetype characters = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            characters += query.value(i).toString().size();
        ++count;
    }
    *rows = count;
    // The clock is read before the check below, so printing is not part of the time. Preparing and
    // executing the query are part of it.
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (characters == 0)
        std::fprintf(stderr, "no text read\n");
    return seconds;
}

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's list keeps its order. With five values it returns index
    // 2, the middle one; an even count would give the upper of the two middle values.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase db;
    if (!db.isReady() || !fillProducers(db))
        return 1;

    const auto definition = Definitions::d_select_producer();
    long bareRows = 0;
    // The time of this pass is dropped: it brings the database pages into the caches, so that the
    // first counted run is not slower than the rest.
    bareLoopSeconds(db.connection(), definition->query, int(definition->columns.size()), &bareRows); // warm-up
    std::vector<double> bare;
    for (int i = 0; i < runs; ++i)
        bare.push_back(bareLoopSeconds(db.connection(), definition->query, int(definition->columns.size()), &bareRows));

    // Taken after the bare loops, so memory the process kept from them counts as already in use
    // before the buffers.
    const double residentBefore = residentMegabytes();
    std::vector<double> buffered;
    long bufferRows = 0;
    double residentWithRows = 0;
    for (int i = 0; i < runs; ++i) {
        // A new buffer for each run, destroyed at the end of the pass, so no run holds the rows of
        // an earlier one.
        DataViewBuffer buffer(definition);
        buffer.settransobject(db.connection());
        QElapsedTimer timer;
        // Started after construction and settransobject(), so only retrieve() is timed.
        timer.start();
        bufferRows = buffer.retrieve();
        buffered.push_back(timer.nsecsElapsed() / 1e9);
        // Must be read while the buffer is still alive, or its rows would not be counted. The
        // largest figure of the runs is kept.
        residentWithRows = std::max(residentWithRows, residentMegabytes());
    }

    const double bareSeconds = median(bare);
    const double bufferSeconds = median(buffered);
    std::printf("d_select_producer retrieval, SQLite, %ld rows (bare loop %ld rows), median of %d runs\n", bufferRows,
                bareRows, runs);
    std::printf("  bare QSqlQuery loop: %.3f s\n", bareSeconds);
    std::printf("  buffer retrieve:     %.3f s  (goal < 0.5 s)\n", bufferSeconds);
    // Medians of 0.20 s bare and 0.25 s buffered print as 1.25x.
    std::printf("  ratio:               %.2fx   (goal <= 1.5x)\n", bufferSeconds / bareSeconds);
    std::printf("  resident before buffers %.1f MB, with 100,000 rows held %.1f MB, peak %.1f MB  (goal < 150 MB)\n",
                residentBefore, residentWithRows, peakResidentMegabytes());
    // The goals are only printed; missing one does not change the exit code.
    return 0;
}
