// Prints how long `tuvary-cli print agreement --all` takes to write the
// agreements of a SQLite database of generated producers with ten history
// years each, every one with its county, agency and company rows.
//
// usage: bench_print_all_cli [PRODUCERS]
#include "BenchRatingData.h"

#include "data/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Shared by fill, which spreads the producers over this many counties, and addParticulars, which
// names them. With two different numbers some producers could lack their county row.
constexpr int counties = 40;

// Runs after BenchRatingData::fill, since the closing UPDATE needs the producer rows to exist. It
// has no WHERE, so each producer is linked to agency AG1 and through that row to company PM01.
bool addParticulars(Connection &sqlca)
{
    if (!sqlca.beginWrite())
        return false;
    QSqlQuery query(sqlca.database());
    query.prepare(QStringLiteral("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                                 "VALUES ('46', 'South Dakota', ?, ?)"));
    // The statement is prepared once and bound anew for each county. Index 0 becomes code 001 with
    // the name County 1, and index 39 becomes 040 with County 40.
    for (int county = 0; county < counties; ++county) {
        query.addBindValue(BenchRatingData::countyCode(county));
        query.addBindValue(QStringLiteral("County %1").arg(county + 1));
        if (!query.exec())
            return false;
    }
    // Executing a full SQL text replaces the prepared statement in the same query object, so the
    // county loop has to be finished by now.
    return query.exec(QStringLiteral("INSERT INTO company_db (company_nm, address, city_nm, state_abbrev, zip_cd, "
                                     "company_cd, company_ph) VALUES ('Plains Mutual', '1 Main St', 'Pierre', "
                                     "'SD', '57501', 'PM01', '(605)555-0100')"))
           && query.exec(QStringLiteral("INSERT INTO agency_db (agency_nm, agency_cd, agency_address, agency_city, "
                                        "agency_state, agency_zip, agency_ph, company_cd) VALUES ('Prairie Agency', "
                                        "'AG1', '2 Oak Ave', 'Huron', 'SD', '57350', '6055550134', 'PM01')"))
           && query.exec(QStringLiteral("UPDATE producer_info SET agency_cd = 'AG1', first_name = 'Ann'"))
           && sqlca.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int producers = arguments.size() > 1 ? arguments.at(1).toInt() : 1000;
    if (producers < 1) {
        std::fprintf(stderr, "usage: bench_print_all_cli [PRODUCERS]\n");
        return 2;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.db"));
    const QString agreements = folder.filePath(QStringLiteral("agreements"));
    {
        // The connection lives only in this block, so it is gone before the child process opens
        // the same database file. The rows are committed by then, as another process could not see
        // them otherwise.
        Connection sqlca;
        if (!BenchRatingData::createDatabase(sqlca, path) || !BenchRatingData::fill(sqlca, counties, producers)
            || !addParticulars(sqlca))
            return 1;
    }

    QProcess cli;
    // Passes the child's error output straight through to this program's, so its own message
    // appears above the exit status printed below.
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    // Started before the process, so the figure includes launching the program and opening the
    // database as well as the printing.
    timer.start();
    // The path is a macro that has to expand to a string literal, as QStringLiteral accepts
    // nothing else. The day is given as an argument because a clock set in this process would not
    // reach the child.
    cli.start(QStringLiteral(TUVARY_CLI_PATH),
              {QStringLiteral("print"), QStringLiteral("agreement"), QStringLiteral("--all"), QStringLiteral("--out"),
               agreements, QStringLiteral("--today"), QStringLiteral("1999-02-01"), QStringLiteral("--dbms"),
               QStringLiteral("SQLite"), QStringLiteral("--database"), path});
    // -1 waits without limit; the default of 30 seconds could end the wait in the middle of a long
    // print. A program that cannot be started also makes this return false.
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "tuvary-cli print failed with exit status %d\n", cli.exitCode());
        return 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Counts the files really present instead of assuming one for each producer. If none were
    // written the average prints as 0.0 rather than dividing by zero; 1,000 files in 12 s would
    // give 12.0 ms.
    const qsizetype written = QDir(agreements).entryList(QDir::Files).size();
    std::printf("tuvary-cli print agreement --all: %d producers, %lld agreements written in %.2f s, %.1f ms an "
                "agreement (goal: under 60 s for 1,000 producers)\n",
                producers, static_cast<long long>(written), seconds, written ? seconds * 1e3 / double(written) : 0.0);
    return 0;
}
