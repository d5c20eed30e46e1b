// Prints how long it takes to print a producer's written agreement and its
// worksheet printout into a PDF file on SQLite: reading the rows, laying out
// the pages and writing the file, after one recalculation.
//
// usage: bench_print [RUNS]
#include "BenchRatingData.h"

#include "core/Clock.h"
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"
#include "data/Globals.h"
#include "print/Printouts.h"
#include "rating/RatingChain.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Must run after BenchRatingData::fill, because the last statement updates the producer rows that
// fill has inserted. The codes tie the rows together: the producers get agency AG1, and the AG1
// row carries company code PM01.
bool addParticulars(Connection &sqlca)
{
    if (!sqlca.beginWrite())
        return false;
    QSqlQuery query(sqlca.database());
    // The && chain stops at the first statement that fails and then skips the commit. The UPDATE
    // has no WHERE, so all producers get county name Aurora, whatever their county code; that fits
    // the one printed here, whose county code is 001.
    return query.exec(QStringLiteral("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                                     "VALUES ('46', 'South Dakota', '001', 'Aurora')"))
           && query.exec(QStringLiteral("INSERT INTO company_db (company_nm, address, city_nm, state_abbrev, zip_cd, "
                                        "company_cd, company_ph) VALUES ('Plains Mutual', '1 Main St', 'Pierre', "
                                        "'SD', '57501', 'PM01', '(605)555-0100')"))
           && query.exec(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd, agency_address, agency_city, "
                                        "agency_state, agency_zip, agency_ph, company_cd) VALUES ('Prairie Agency', "
                                        "'AG1', '2 Oak Ave', 'Huron', 'SD', '57350', '6055550134', 'PM01')"))
           && query.exec(QStringLiteral("UPDATE producer_info SET agency_cd = 'AG1', first_name = 'Ann', "
                                        "county_name = 'Aurora'"))
           && sqlca.commit();
}

// Milliseconds of each run of one document.
bool measure(Printouts::Document document, Connection &sqlca, const ProducerKey &key, const RatingFigures &figures,
             const QString &path, int runs, const char *what, const char *goal)
{
    // Needs runs of at least 1, which main checks: front() and the median index below have no
    // meaning on an empty list.
    std::vector<double> milliseconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Each run writes to the same path, so the folder does not fill up with copies. The time
        // is taken before the outcome is looked at, and one failed run ends the measurement
        // without printing figures.
        const Printouts::Outcome outcome = Printouts::writePdf(document, sqlca, key, figures, path);
        milliseconds.push_back(timer.nsecsElapsed() / 1e6);
        if (!outcome) {
            std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
            return false;
        }
    }
    // Has to be read before the sort, which moves the first run's time to wherever its size puts
    // it. After sorting, back() is the slowest run and, with 50 runs, index 25 is the 26th
    // smallest time.
    const double first = milliseconds.front();
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%s to PDF: first %.1f ms (loads the fonts), median %.1f ms, slowest %.1f ms over %d runs%s\n", what,
                first, milliseconds[milliseconds.size() / 2], milliseconds.back(), runs, goal);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // toInt() gives 0 for text that is not a number, so a mistyped argument ends in the usage
    // message just as 0 or a negative count does.
    const int runs = arguments.size() > 1 ? arguments.at(1).toInt() : 50;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_print [RUNS]\n");
        return 2;
    }
    QTemporaryDir folder;
    Connection sqlca;
    if (!BenchRatingData::createDatabase(sqlca, folder.filePath(QStringLiteral("bench.db")))
        || !BenchRatingData::fill(sqlca, 40, 1000) || !addParticulars(sqlca))
        return 1;
    // A fixed day keeps the result independent of when the benchmark is run. It lies in 1999, the
    // last year for which fill writes both rates and history.
    Clock::setToday(QDate(1999, 2, 1));
    f_yr_calcs(sqlca);

    // Producer number 0 of the generated ones: fill numbers them from 100000000 and puts number 0
    // into county index 0, code 001, the one county that addParticulars names.
    const ProducerKey key{QStringLiteral("100000000"), QStringLiteral("46"), BenchRatingData::countyCode(0)};
    DataViewBuffer history(Definitions::d_farm_info());
    history.settransobject(sqlca);
    history.retrieve(key.ssn_taxid, key.state_code, key.county_code);
    RatingChain chain(history, sqlca);
    chain.is_state_cd = key.state_code;
    chain.is_county_cd = key.county_code;
    chain.setNoticesShown(false);
    // The only recalculation, done outside the timing. The chain is then handed to both
    // measurements as their figures.
    if (!chain.recalc()) {
        std::fprintf(stderr, "the benchmark producer has no history\n");
        return 1;
    }
    const QString path = folder.filePath(QStringLiteral("printout.pdf"));
    // The worksheet is measured only if the agreement succeeded, and either failure makes the exit
    // status 1.
    const bool measured = measure(Printouts::Document::WrittenAgreement, sqlca, key, chain, path, runs,
                                  "written agreement", " (goal: under 200 ms)")
                          && measure(Printouts::Document::Worksheet, sqlca, key, chain, path, runs,
                                     "worksheet printout", "");
    return measured ? 0 : 1;
}
