// Writes 10,000 changed history rows through the d_farm_info buffer on SQLite.
// Goal: update() under 1 s.
#include "BenchDatabase.h"
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

const int rowCount = 10000;
// These three values are used for inserting and again for retrieving, so the query asks for the
// very rows written. Being at namespace scope, they can be used in the lambdas without a capture.
const QString ssn = QStringLiteral("123456789");
const QString state = QStringLiteral("46");
const QString county = QStringLiteral("017");

bool fillHistory(BenchDatabase &db)
{
    // The producer the crop years belong to.
    const bool producer = db.insertRows(QStringLiteral("INSERT INTO producer_info (ssn_taxid, state_code, county_code) "
                                                       "VALUES (?, ?, ?)"),
                                        1, [](QSqlQuery &insert, int) {
                                            insert.addBindValue(ssn);
                                            insert.addBindValue(state);
                                            insert.addBindValue(county);
                                        });
    // insertRows() commits on each call, so the producer is already stored when the history rows
    // follow.
    if (!producer)
        return false;
    const QString sql = QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, "
                                       "liability, premium, indemnity, acres_plt, yield) VALUES (?, ?, ?, ?, '041', "
                                       "?, ?, ?, ?, ?)");
    return db.insertRows(sql, rowCount, [](QSqlQuery &insert, int i) {
        // The years run from 1000 to 10999. They tell the rows apart, as producer, state, county
        // and crop are the same in all of them.
        insert.addBindValue(1000 + i);
        insert.addBindValue(ssn);
        insert.addBindValue(state);
        insert.addBindValue(county);
        // Amounts are bound as decimal text: row 0 gets 10000.25, the last row 19999.25.
        insert.addBindValue(QStringLiteral("%1.25").arg(10000 + i));
        insert.addBindValue(QStringLiteral("%1.50").arg(500 + i % 100));
        insert.addBindValue(QStringLiteral("0"));
        insert.addBindValue(QStringLiteral("%1.00").arg(100 + i % 50));
        insert.addBindValue(QStringLiteral("%1.10").arg(120 + i % 30));
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchDatabase db;
    if (!db.isReady() || !fillHistory(db))
        return 1;

    DataViewBuffer grid(Definitions::d_farm_info());
    grid.settransobject(db.connection());
    QElapsedTimer timer;
    timer.start();
    // The arguments are given in the order producer, state, county.
    const long rows = grid.retrieve(ssn, state, county);
    const double retrieveSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    // Buffer rows count from 1, so the last one is included. Adding 1 makes each value differ from
    // the stored one, 10000.25 becoming 10001.25, which gives update() a change to write in every
    // row.
    for (long row = 1; row <= rows; ++row)
        grid.setitem(row, QStringLiteral("liability"), grid.getitemdecimal(row, QStringLiteral("liability")) + Decimal(1));
    const double editSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    // Timed apart from the edits before it and from the explicit commit after it, so the figure
    // held against the goal contains neither.
    const int result = grid.update();
    const double updateSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    db.connection().commit();
    const double commitSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("d_farm_info update, SQLite, %ld changed rows\n", rows);
    std::printf("  retrieve:            %.3f s\n", retrieveSeconds);
    std::printf("  setitem on each row: %.3f s\n", editSeconds);
    std::printf("  update():            %.3f s  (result %d, goal < 1 s)\n", updateSeconds, result);
    std::printf("  commit:              %.3f s\n", commitSeconds);
    // The exit code follows the result of update(), where 1 counts as success; a missed time goal
    // does not alter it.
    return result == 1 ? 0 : 1;
}
