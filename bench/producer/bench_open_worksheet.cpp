// Opening the worksheet of a producer with 14 crop years on SQLite, up to the
// end of its first recalculation (the rate line shows the result), as the
// selection window opens it. Goal: under 100 ms.
#include "BenchRatingData.h"

#include "core/Clock.h"
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "data/Globals.h"
#include "producer/w_producer_farm_info.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Fixed and above zero, so the lists of times handed to median(), front() and max_element() are
// never empty.
const int runs = 50;

// Four more crop years before the generated ten, for a history of 14.
bool addEarlierYears(Connection &sqlca, const QString &ssn, const QString &county)
{
    // The ten generated years are 1990 to 1999, so 1986 to 1989 join on without a gap or a
    // duplicate. State 46 is written into the statement and has to match the state the generated
    // rows use.
    QSqlQuery insert(sqlca.database());
    insert.prepare(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, "
                                  "liability, premium, indemnity, acres_plt, yield) "
                                  "VALUES (?, ?, '46', ?, '041', 20000, 1600, 0, 120, 142.5)"));
    for (int year = 1986; year <= 1989; ++year) {
        // Values are bound in the order of the placeholders. Executing the query resets the
        // position, so the next pass starts again at the first one.
        insert.addBindValue(year);
        insert.addBindValue(ssn);
        insert.addBindValue(county);
        if (!sqlca.beginWrite() || !insert.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    // Called once, after the last of the four rows; a failed insert returns earlier and leaves
    // this out.
    return sqlca.commit();
}

// Drop-down lists as large as the real ones: 3,248 counties in 56 states,
// 56 mailing abbreviations, 30 agencies.
bool addReference(Connection &sqlca)
{
    QSqlQuery insert(sqlca.database());
    if (!sqlca.beginWrite())
        return false;
    insert.prepare(QStringLiteral("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                                  "VALUES (?, ?, ?, ?)"));
    // 56 states times 58 counties give the 3,248 rows. The state code is padded to two digits, 1
    // becoming 01, and the county code comes from countyCode(), whose index starts at 0, so county
    // 1 has code 001.
    for (int state = 1; state <= 56; ++state) {
        for (int county = 1; county <= 58; ++county) {
            insert.addBindValue(QStringLiteral("%1").arg(state, 2, 10, QLatin1Char('0')));
            insert.addBindValue(QStringLiteral("State %1").arg(state));
            insert.addBindValue(BenchRatingData::countyCode(county - 1));
            insert.addBindValue(QStringLiteral("County %1").arg(county));
            if (!insert.exec())
                return false;
        }
    }
    insert.prepare(QStringLiteral("INSERT INTO state_abbrev (state_abbrev) VALUES (?)"));
    for (int state = 0; state < 56; ++state) {
        // Counts through two-letter codes in base 26: 0 gives AA, 25 gives AZ, 26 gives BA and 55
        // gives CD. They are distinct, but not the real abbreviations.
        insert.addBindValue(QStringLiteral("%1%2").arg(QChar('A' + state / 26)).arg(QChar('A' + state % 26)));
        if (!insert.exec())
            return false;
    }
    insert.prepare(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd) VALUES (?, ?)"));
    for (int agency = 1; agency <= 30; ++agency) {
        insert.addBindValue(QStringLiteral("Agency %1").arg(agency));
        insert.addBindValue(QStringLiteral("AG%1").arg(agency));
        if (!insert.exec())
            return false;
    }
    return sqlca.commit();
}

// Takes a copy, so sorting leaves the caller's list in run order and opening.front() is still the
// first run afterwards. For 50 values it returns the 26th smallest, not the mean of the middle
// two.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Connection sqlca;
    if (!BenchRatingData::createDatabase(sqlca, folder.filePath(QStringLiteral("bench.db")))
        || !BenchRatingData::fill(sqlca, 40, 1000))
        return 1;
    // The fixed day makes the figures repeatable and falls in 1999, the last generated crop year.
    Clock::setToday(QDate(1999, 2, 1));
    f_yr_calcs(sqlca);

    // Producer number 7 farms in county 8.
    gs_ssn_taxid = QStringLiteral("100000007");
    // The window's constructor gets only the connection and a null parent, so the choice of
    // producer is placed in these globals before the first window is built. addEarlierYears uses
    // the same values, which puts the extra years on the producer being opened.
    gs_state_code = QStringLiteral("46");
    gs_county_code = BenchRatingData::countyCode(7);
    gs_state_abbrev = QStringLiteral("SD");
    if (!addEarlierYears(sqlca, gs_ssn_taxid, gs_county_code) || !addReference(sqlca))
        return 1;

    std::vector<double> opening;
    long rows = 0;
    QString rateLine;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new window for each run, so each opening reads its rows afresh. It is deleted after
        // the time is taken, which keeps its teardown out of the figure.
        auto *sheet = new w_producer_farm_info(sqlca, nullptr);
        sheet->resize(sheet->sizeHint());
        sheet->show();
        // The text Rate is what the field shows until a result replaces it, so its change marks
        // the end of the recalculation. Events have to be processed here for the window to get on
        // with its work. After 10 seconds the wait gives up and the run counts with that time.
        while (sheet->history().text(QStringLiteral("suggested_rate")) == QLatin1String("Rate")
               && timer.elapsed() < 10000)
            QApplication::processEvents();
        opening.push_back(timer.nsecsElapsed() / 1e6);
        // Read before the window is deleted, since the history is reached through it. The values
        // of the last run are printed, so a reader can check for 14 years and a real rate line.
        rows = sheet->history().rowcount();
        rateLine = sheet->history().text(QStringLiteral("suggested_rate"));
        delete sheet;
    }

    std::printf("w_producer_farm_info with %ld crop years, SQLite, offscreen, %d openings\n", rows, runs);
    std::printf("  open to the end of the first recalculation: median %.1f ms, first %.1f ms, slowest %.1f ms"
                "  (goal < 100 ms)\n",
                median(opening), opening.front(), *std::max_element(opening.begin(), opening.end()));
    std::printf("  rate line: %s\n", qPrintable(rateLine));
    return 0;
}
