// Runs the built tuvary-cli print against small fixture databases and reads
// the PDF files back.
#include "CliRun.h"
#include "PdfText.h"
#include "RatingFixture.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds dots, slashes and an underscore: used raw in a file name, it would lead out of the output
// folder and blur the underscores that separate the parts of the name.
const QString awkwardSsn = QStringLiteral("../A_B/C");

// Puts the subcommand in front, so the tests list only what follows "print".
CliRun runPrint(const QStringList &arguments, const QString &home)
{
    return runCli(QStringList{QStringLiteral("print")} + arguments, home);
}

// County 017 of the rating fixture with its county, agency and company rows:
// 111 (rated), 222 (no history), 333 (history after the oldest rate year:
// missing rates), 444 (rated, but its agency is missing), and a rated
// producer whose number no file name may carry as it is.
struct Fixture
{
    // The && chain stops at the first step that fails and leaves ready false. The commit comes
    // last, because the program reads through its own connection and sees committed rows only. The
    // order of the two updates matters: the first has no WHERE and gives every producer agency
    // AG1, then the second moves 444 to AG9, which has no agency row.
    explicit Fixture(const QString &backend) : db(backend)
    {
        using namespace RatingFixture;
        ready = db.isReady() && addCounty(db, QStringLiteral("017"))
                && addProducer(db, QStringLiteral("111"), QStringLiteral("017"), ratedYears())
                && addProducer(db, QStringLiteral("222"), QStringLiteral("017"), {})
                && addProducer(db, QStringLiteral("333"), QStringLiteral("017"), evenYears(150, 1998))
                && addProducer(db, QStringLiteral("444"), QStringLiteral("017"), ratedYears())
                && addProducer(db, awkwardSsn, QStringLiteral("017"), ratedYears())
                && db.exec("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                           "VALUES ('46', 'South Dakota', '017', 'Buffalo')")
                && db.exec("INSERT INTO company_db (company_nm, address, city_nm, state_abbrev, zip_cd, company_cd, "
                           "company_ph) VALUES ('Plains Mutual', '1 Main St', 'Pierre', 'SD', '57501', 'PM01', "
                           "'(605)555-0100')")
                && db.exec("INSERT INTO agency_db (agency_nm, agency_cd, agency_address, agency_city, agency_state, "
                           "agency_zip, agency_ph, company_cd) VALUES ('Prairie Agency', 'AG1', '2 Oak Ave', "
                           "'Huron', 'SD', '57350', '(605)555-0134', 'PM01')")
                && db.exec("UPDATE producer_info SET first_name = 'Ann', last_name = 'Olsen', county_name = "
                           "'Buffalo', agency_cd = 'AG1'")
                && db.exec("UPDATE producer_info SET agency_cd = 'AG9' WHERE ssn_taxid = '444'")
                && db.connection().commit();
    }

    // Fixes the date at 4 January 1999, so the crop year 1999 and the dates in the printouts do
    // not depend on the day the tests run.
    QStringList connection() const
    {
        return QStringList{"--today", "1999-01-04"} + ::connectionOptions(db.dbms(), db.database(), db.dbParm());
    }

    // Names one producer by number, state and county, the three parts that also make up the file
    // names of --all, and adds the connection options.
    QStringList producer(const QString &ssn) const
    {
        return QStringList{"--ssn", ssn, "--state", "46", "--county", "017"} + connection();
    }

    TestDatabase db;
    QTemporaryDir home;
    // Must be checked before the fixture is used. Tests over several back ends return when it is
    // false; those on SQLite alone fail.
    bool ready = false;
};

// The line of standard error that says what went wrong, past Qt's own notes.
QString cliError(const CliRun &run)
{
    // Takes the first line with the program's own prefix. If there is none, all lines are
    // returned, so that a failed check still shows what was printed.
    for (const QString &line : run.errLines) {
        if (line.startsWith(QLatin1String("tuvary-cli: ")))
            return line;
    }
    return run.errLines.join(QLatin1Char('\n'));
}

} // namespace

// Each test runs the program as a separate process and judges it by exit code, standard error and
// the files it leaves. Exit code 2 stands for a request or a producer that cannot be printed, 3
// for a file that cannot be written.
class PrintCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void agreementAfterRating_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void agreementAfterRating();
    void worksheetAfterRating();
    void everyAgreement_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void everyAgreement();
    void demoAgreementsKeepTheirLayout();
    void nothingPrinted_data();
    void nothingPrinted();
    void wrongUse_data();
    void wrongUse();
    void fileThatCannotBeWritten();
};

// Prints the agreement of a producer that can be rated and looks for phrases from each source:
// county, producer, rating, expiry date and agency.
void PrintCommandTest::agreementAfterRating()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    if (!fixture.ready)
        return;
    const QString out = fixture.home.filePath("agreement.pdf");
    const CliRun run = runPrint(QStringList{"agreement", "--out", out} + fixture.producer("111"), fixture.home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
    // A single printout reports nothing on standard output; only --all prints a summary there.
    QCOMPARE(run.outLines, QStringList());
    // The text is collapsed so that the phrases need not repeat the gaps between columns. Column
    // positions are the concern of demoAgreementsKeepTheirLayout().
    const QString text = PdfText::collapsed(PdfText::layoutText(out));
    for (const char *part : {"WRITTEN AGREEMENT", "STATE CODE: South Dakota [46] COUNTY: Buffalo [017]",
                             "SSN/TAX ID NO: 111 CROP YEAR: 1999",
                             "Non-Irrigated (003) Corn Grain (016) 100 0.0738",
                             "This offer expires at 12:01 a.m. 3/15/1999",
                             "Prairie Agency, 2 Oak Ave, Huron, SD, 57350, (605)555-0134, AG1"})
        QVERIFY2(text.contains(QLatin1String(part)), qPrintable(QStringLiteral("%1\n%2").arg(part, text)));
}

// Checks the first and last history years and the closing results. In each history line the last
// figure is the product of the two before it: 100.00 x 130.00 = 13,000.00 for 1990 and 100.00 x
// 150.00 = 15,000.00 for 1999.
void PrintCommandTest::worksheetAfterRating()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const QString out = fixture.home.filePath("worksheet.pdf");
    const CliRun run = runPrint(QStringList{"worksheet", "--out", out} + fixture.producer("111"), fixture.home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
    const QStringList lines = PdfText::lines(PdfText::layoutText(out));
    QVERIFY2(lines.contains("1990 $10,000.00 $0.00 100.00 130.00 13,000.00"), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains("1999 $10,000.00 $0.00 100.00 150.00 15,000.00"), qPrintable(lines.join('\n')));
    // Relies on the two checks above: indexOf() gives -1 for a line that is not there, which would
    // pass as coming first.
    QVERIFY(lines.indexOf("1990 $10,000.00 $0.00 100.00 130.00 13,000.00")
            < lines.indexOf("1999 $10,000.00 $0.00 100.00 150.00 15,000.00"));
    // The results must be the last three lines, with nothing printed after them. The rate is the
    // same 0.0738 that the agreement of this producer shows.
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{"T Yield = 100", "Rate @ 75% Coverage = 0.0738",
                          "Producer APH = 121"}));
}

// Accounts for all five producers of the fixture: 111 and the awkward number are printed, 222 and
// 333 cannot be rated, and 444 lacks its agency, so 2 + 2 + 1.
void PrintCommandTest::everyAgreement()
{
    QFETCH(QString, backend);
    Fixture fixture(backend);
    if (!fixture.ready)
        return;
    // The test does not create this folder, so the run also shows that --all copes with one that
    // is not there yet.
    const QString folder = fixture.home.filePath("agreements");
    const CliRun run = runPrint(QStringList{"agreement", "--all", "--out", folder} + fixture.connection(),
                                fixture.home.path());
    // Producers that are passed over do not make the run fail; they are counted in the summary.
    QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
    QCOMPARE(run.outLines, QStringList{QStringLiteral("2 written agreements in %1; not printed: 2 producers that "
                                                      "cannot be rated, 1 without their agency, company or county row")
                                           .arg(folder)});
    // The summary only counts 444, so standard error has to name the missing agency and the
    // producer.
    QVERIFY2(cliError(run).contains("\"AG9\" of the producer with ssn_taxid \"444\""), qPrintable(cliError(run)));

    // Dots, slashes and the underscore of the number are percent-encoded, while the underscores
    // before 46 and 017 stay as separators: "../A_B/C" becomes "%2E%2E%2FA%5FB%2FC". Do not call
    // arg() on this string, because QString would take %2 and %5 for place markers.
    const QString awkwardFile = QStringLiteral("%2E%2E%2FA%5FB%2FC_46_017.pdf");
    // entryList() sorts by name, and "%" comes before "1". Comparing the whole list also proves
    // that no file was written for 222, 333 or 444.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{awkwardFile, "111_46_017.pdf"}));
    const QString rated = PdfText::collapsed(PdfText::layoutText(QDir(folder).filePath("111_46_017.pdf")));
    QVERIFY2(rated.contains("SSN/TAX ID NO: 111 CROP YEAR: 1999"), qPrintable(rated));
    QVERIFY2(rated.contains("Non-Irrigated (003) Corn Grain (016) 100 0.0738"),
             qPrintable(rated));
    const QString awkward = PdfText::collapsed(PdfText::layoutText(QDir(folder).filePath(awkwardFile)));
    // Only the file name is encoded; the document shows the number as it is stored.
    QVERIFY2(awkward.contains("SSN/TAX ID NO: " + awkwardSsn + " CROP YEAR: 1999"), qPrintable(awkward));
}

// Every demo agreement is one page with the rate under its heading: in the
// layout text the rate starts in the column of "Rate Classification".
void PrintCommandTest::demoAgreementsKeepTheirLayout()
{
    QTemporaryDir home;
    const QString database = QDir(home.path()).filePath("demo.db");
    const CliRun init = runCli({"init", "--database", database, "--demo"}, home.path());
    QVERIFY2(init.exitCode == 0, qPrintable(init.errLines.join('\n')));
    const QString folder = QDir(home.path()).filePath("agreements");
    // No --today is given, so these agreements follow the current date; the checks below therefore
    // match patterns and positions, not fixed figures.
    const CliRun run = runPrint({"agreement", "--all", "--out", folder, "--database", database}, home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
    const QStringList files = QDir(folder).entryList({"*.pdf"}, QDir::Files);
    // Without a lower limit, an empty folder would pass, because the loop below would have nothing
    // to check.
    QVERIFY(files.size() >= 10);
    for (const QString &file : files) {
        const QString path = QDir(folder).filePath(file);
        QCOMPARE(PdfText::pageCount(path), 1);
        // The text is not collapsed here, since the spaces carry the column positions being
        // compared.
        const QStringList lines = PdfText::layoutText(path).split(QLatin1Char('\n'));
        // Stays -1 until the heading is found, which also ends the loop at the first match.
        qsizetype heading = -1;
        for (qsizetype i = 0; i < lines.size() && heading < 0; ++i) {
            if (lines.at(i).contains(QLatin1String("Rate Classification (75% Coverage Level)")))
                heading = i;
        }
        // The values are read from the line below the heading, so that line has to exist as well.
        QVERIFY2(heading >= 0 && heading + 1 < lines.size(), qPrintable(file));
        const QString &values = lines.at(heading + 1);
        // Group 1 is the yield and group 2 the rate with exactly four decimals, for example 100
        // and 0.0738. The anchors at both ends rule out extra text on the line.
        const QRegularExpressionMatch found =
            QRegularExpression(QStringLiteral("^Non-Irrigated \\(003\\) Corn Grain \\(016\\)\\s+(\\d+)\\s+(\\d+\\.\\d{4})$"))
                .match(values);
        QVERIFY2(found.hasMatch(), qPrintable(file + QStringLiteral(": ") + values));
        const qsizetype rateColumn = lines.at(heading).indexOf(QLatin1String("Rate Classification"));
        // One character of play is allowed, because layout text maps positions on the page to
        // whole characters. With the heading at column 60, a rate starting at 59, 60 or 61 passes.
        QVERIFY2(qAbs(found.capturedStart(2) - rateColumn) <= 1,
                 qPrintable(QStringLiteral("%1:\n%2\n%3").arg(file, lines.at(heading), values)));
        const qsizetype yieldColumn = lines.at(heading).indexOf(QLatin1String("Transitional Yield"));
        QVERIFY2(qAbs(found.capturedStart(1) - yieldColumn) <= 1,
                 qPrintable(QStringLiteral("%1:\n%2\n%3").arg(file, lines.at(heading), values)));
    }
}

// The first three rows use the fixture's producers that cannot be printed, each for its own
// reason; 555 is not in the fixture at all.
void PrintCommandTest::nothingPrinted_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("ssn");
    QTest::addColumn<QString>("named");
    QTest::newRow("no history") << "agreement" << "222" << "has no crop history";
    QTest::newRow("missing rates") << "worksheet" << "333" << "Selected state and county does not contain corn rates";
    QTest::newRow("agency missing") << "agreement" << "444" << "\"AG9\"";
    QTest::newRow("no such producer") << "worksheet" << "555" << "no producer with ssn_taxid \"555\"";
}

// A printout that fails must leave an earlier file of the same name untouched, so one is put in
// place first and its bytes are compared afterwards.
void PrintCommandTest::nothingPrinted()
{
    QFETCH(QString, document);
    QFETCH(QString, ssn);
    QFETCH(QString, named);
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    // Kept apart from the fixture's home, so that files the program may leave there cannot disturb
    // the folder listing at the end.
    QTemporaryDir outDir;
    const QString out = outDir.filePath("printout.pdf");
    {
        // The enclosing block destroys the QFile, which writes out its buffer and closes it before
        // the program starts.
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier file");
    }
    const CliRun run = runPrint(QStringList{document, "--out", out} + fixture.producer(ssn), fixture.home.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(cliError(run).contains(named), qPrintable(cliError(run)));
    QFile earlier(out);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("an earlier file"));
    // The earlier file must be the only one in the folder, so no partial or temporary file may
    // stay behind.
    QCOMPARE(QDir(outDir.path()).entryList(QDir::Files), QStringList{"printout.pdf"});
}

// No row names a database, and the test sets none up: the complaint has to come from the arguments
// alone. The second column is the part of the message that points to the mistake.
void PrintCommandTest::wrongUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("no document") << QStringList{"--out", "x.pdf", "--ssn", "111", "--state", "46", "--county", "017"}
                                 << "worksheet or agreement";
    QTest::newRow("unknown document") << QStringList{"invoice", "--out", "x.pdf", "--ssn", "111", "--state", "46",
                                                     "--county", "017"}
                                      << "invoice";
    QTest::newRow("no file") << QStringList{"agreement", "--ssn", "111", "--state", "46", "--county", "017"}
                             << "--out";
    // Only the number is given, without state and county; the message must name an option that is
    // still needed.
    QTest::newRow("producer half named") << QStringList{"agreement", "--out", "x.pdf", "--ssn", "111"} << "--county";
    // The date has the right form but month 13, so checking the pattern alone would not catch it.
    QTest::newRow("not a date") << QStringList{"agreement", "--out", "x.pdf", "--ssn", "111", "--state", "46",
                                               "--county", "017", "--today", "1999-13-01"}
                                << "1999-13-01";
    // Printing for every producer exists for agreements only, and the message has to say so.
    QTest::newRow("--all of worksheets") << QStringList{"worksheet", "--all", "--out", "x.pdf"} << "agreement --all";
    QTest::newRow("--all and a producer") << QStringList{"agreement", "--all", "--ssn", "111", "--out", "x.pdf"}
                                          << "--all";
    QTest::newRow("stray argument") << QStringList{"agreement", "extra", "--out", "x.pdf", "--ssn", "111", "--state",
                                                   "46", "--county", "017"}
                                    << "extra";
}

void PrintCommandTest::wrongUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QTemporaryDir home;
    const CliRun run = runPrint(arguments, home.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(cliError(run).contains(named), qPrintable(cliError(run)));
    QVERIFY(!QFile::exists(home.filePath("x.pdf")));
}

// Producer 111 can be rated, so the missing parent folder is the only obstacle. Unlike the folder
// given to --all, it is not created for a single file. The message must carry both the path and
// the system's reason.
void PrintCommandTest::fileThatCannotBeWritten()
{
    Fixture fixture(QStringLiteral("sqlite"));
    QVERIFY(fixture.ready);
    const QString out = fixture.home.filePath("no-such-folder/agreement.pdf");
    const CliRun run = runPrint(QStringList{"agreement", "--out", out} + fixture.producer("111"), fixture.home.path());
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(cliError(run).contains(out), qPrintable(cliError(run)));
    QVERIFY2(cliError(run).contains("No such file or directory"), qPrintable(cliError(run)));
}

// Reading the PDF text back needs no window system, so a QCoreApplication is enough here.
QTEST_GUILESS_MAIN(PrintCommandTest)
#include "tst_PrintCommand.moc"
