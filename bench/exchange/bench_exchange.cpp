// Prints how long tuvary-cli import, export and backup take on SQLite files:
// importing 100,000 crop-history rows beside the sqlite3 shell's .import of
// the same file into the same table (both into a database made by init, with
// the same producers, in the same run), exporting them as CSV and XLSX, and
// backing up a database of 100,000 producers. Each figure is a whole process,
// from its start to its end: the time on the clock, and the processor time it
// used, which other work on a busy machine disturbs less.
//
// usage: bench_exchange [RUNS]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int historyProducers = 10000;
const int yearsPerProducer = 10;
const int backupProducers = 100000;

// Processor milliseconds of the finished child processes so far.
double childProcessorMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The processor milliseconds of the last program timed.
double lastProcessorMs = 0;

// Milliseconds the program took on the clock, or -1 after printing why it failed.
double timed(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QElapsedTimer timer;
    const double processorBefore = childProcessorMs();
    timer.start();
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(arguments.join(' ')),
                     process.readAllStandardError().constData());
        return -1;
    }
    const double wall = timer.nsecsElapsed() / 1e6;
    lastProcessorMs = childProcessorMs() - processorBefore;
    return wall;
}

double cli(const QStringList &arguments)
{
    return timed(QStringLiteral(TUVARY_CLI_PATH), arguments);
}

QStringList database(const QString &path)
{
    return {QStringLiteral("--database"), path};
}

// A database made by init, with the county, mailing state and agency of the
// producers for the import to check them against; false after printing why not.
bool initWithLists(const QString &path)
{
    return cli(QStringList{"init"} + database(path)) >= 0
           && timed(QStringLiteral("sqlite3"), {path},
                    "INSERT INTO st_cnty VALUES ('46', 'South Dakota', '017', 'Buffalo');\n"
                    "INSERT INTO state_abbrev VALUES ('SD');\n"
                    "INSERT INTO agency_db (agency_cd, agency_nm) VALUES ('MRC-0105', 'Missouri River');\n")
                  >= 0;
}

bool writeFile(const QString &path, const std::function<void(QByteArray &)> &fill)
{
    QByteArray bytes;
    fill(bytes);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ssn(int producer)
{
    return QByteArray::number(100000000 + producer);
}

// Producers of county 46/017, in the columns of producer_info.
bool writeProducers(const QString &path, int count)
{
    return writeFile(path, [count](QByteArray &out) {
        out += "first_name,last_name,company_name,ssn_taxid,state_code,county_code,address,city,zip_code,"
               "contract_number,id_type,county_name,state_abbrev,agency_cd\r\n";
        for (int producer = 0; producer < count; ++producer)
            out += "Lars,Kvale" + QByteArray::number(producer) + ",," + ssn(producer)
                   + ",46,017,28150 SD Hwy 34,Gann Valley,57341,46017-" + QByteArray::number(producer)
                   + ",,Buffalo,SD,MRC-0105\r\n";
    });
}

// Ten crop years for each of the first producers, in the column order of
// farm_info, as the shell's .import takes them.
bool writeHistory(const QString &path)
{
    return writeFile(path, [](QByteArray &out) {
        out += "year,ssn_taxid,stat_code,county_code,crop_code,liability,premium,indemnity,acres_plt,yield\r\n";
        for (int producer = 0; producer < historyProducers; ++producer) {
            for (int year = 2000; year < 2000 + yearsPerProducer; ++year) {
                const int seed = producer * 31 + year * 7;
                out += QByteArray::number(year) + ',' + ssn(producer) + ",46,017,041,"
                       + QByteArray::number(40000 + seed % 9000) + '.' + QByteArray::number(10 + seed % 90) + ','
                       + QByteArray::number(2000 + seed % 700) + ".50," + QByteArray::number(seed % 3 * 1000 + 125) + ".00,"
                       + QByteArray::number(150 + seed % 300) + ".25," + QByteArray::number(90 + seed % 80) + '.'
                       + QByteArray::number(10 + seed % 90) + "\r\n";
            }
        }
    });
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
    QTemporaryDir dir;
    const QString producers = dir.filePath("producers.csv");
    const QString history = dir.filePath("history.csv");
    const QString manyProducers = dir.filePath("many-producers.csv");
    if (!writeProducers(producers, historyProducers) || !writeHistory(history)
        || !writeProducers(manyProducers, backupProducers))
        return 1;

    std::vector<double> imports;
    std::vector<double> shellImports;
    std::vector<double> importProcessor;
    std::vector<double> shellProcessor;
    std::vector<double> csvExports;
    std::vector<double> xlsxExports;
    for (int run = 0; run < runs; ++run) {
        const QString ours = dir.filePath(QStringLiteral("ours-%1.db").arg(run));
        const QString shell = dir.filePath(QStringLiteral("shell-%1.db").arg(run));
        for (const QString &db : {ours, shell}) {
            if (!initWithLists(db) || cli(QStringList{"import", "producers", producers} + database(db)) < 0)
                return 1;
        }
        const double import = cli(QStringList{"import", "history", history} + database(ours));
        importProcessor.push_back(lastProcessorMs);
        const double shellImport = timed(QStringLiteral("sqlite3"), {shell},
                                         ".import --csv --skip 1 " + QFile::encodeName(history) + " farm_info\n");
        shellProcessor.push_back(lastProcessorMs);
        const double csv = cli(QStringList{"export", "history", "--out", dir.filePath("out.csv")} + database(ours));
        const double xlsx = cli(QStringList{"export", "history", "--format", "xlsx", "--out",
                                            dir.filePath("out.xlsx")}
                                + database(ours));
        if (import < 0 || shellImport < 0 || csv < 0 || xlsx < 0)
            return 1;
        imports.push_back(import);
        shellImports.push_back(shellImport);
        csvExports.push_back(csv);
        xlsxExports.push_back(xlsx);
    }

    const QString big = dir.filePath("producers.db");
    if (!initWithLists(big))
        return 1;
    const double producerImport = cli(QStringList{"import", "producers", manyProducers} + database(big));
    if (producerImport < 0)
        return 1;
    std::vector<double> backups;
    for (int run = 0; run < runs; ++run) {
        const double backup = cli(QStringList{"backup", dir.filePath(QStringLiteral("copy-%1.db").arg(run))}
                                  + database(big));
        if (backup < 0)
            return 1;
        backups.push_back(backup);
    }

    const int rows = historyProducers * yearsPerProducer;
    std::printf("import history of %d rows, median of %d runs: %.0f ms; sqlite3 shell .import of the same file: "
                "%.0f ms; ratio %.2f (goal at most 1.5)\n",
                rows, runs, median(imports), median(shellImports), median(imports) / median(shellImports));
    std::printf("  processor time: import %.0f ms, sqlite3 shell %.0f ms; ratio %.2f\n", median(importProcessor),
                median(shellProcessor), median(importProcessor) / median(shellProcessor));
    std::printf("export history of %d rows as CSV: %.0f ms, as XLSX: %.0f ms (goal under 2000 ms)\n", rows,
                median(csvExports), median(xlsxExports));
    std::printf("import producers, %d rows: %.0f ms\n", backupProducers, producerImport);
    std::printf("backup of a database of %d producers, median of %d runs: %.0f ms (goal under 2000 ms)\n",
                backupProducers, runs, median(backups));
    return 0;
}
