// Runs the built tuvary-cli import, export and backup against demo and
// fixture databases and reads back what they left.
#include "CliRun.h"
#include "data/Connection.h"
#include "core/Decimal.h"
#include "TestDatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <locale.h>
#include <memory>

namespace {

// A file that cannot be opened reads as empty, so comparing two results proves something only when
// one of them is known to have content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The bytes are on disk for other processes on return, when the QFile
// closes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Hidden names are listed too, because temporary files beginning with a dot are among the
// leftovers the tests look for.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name);
}

// Returns -1 with a warning when the query fails. No count is ever -1, so a comparison with the
// expected number then fails instead of passing by chance.
int count(Connection &connection, const QString &sql)
{
    QSqlQuery query(connection.database());
    if (!query.exec(sql) || !query.next()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return -1;
    }
    return query.value(0).toInt();
}

// The demo database made by init --demo: a new SQLite file, or an empty
// database on the PostgreSQL test server.
class DemoDatabase
{
public:
    // The server database has to exist before options() is called, because options() and
    // configure() choose the backend by whether m_server is set. A server that is not ready, or an
    // init that fails, leaves m_ready false, which callers check first.
    explicit DemoDatabase(const QString &backend)
    {
        if (backend == QLatin1String("postgresql")) {
            m_server = std::make_unique<TestDatabase>(backend, false);
            if (!m_server->isReady())
                return;
        }
        const CliRun run = runCli(QStringList{"init", "--demo"} + options(), home());
        m_ready = run.exitCode == 0;
        if (!m_ready)
            qWarning("init --demo: %s", qPrintable(run.errLines.join('\n')));
    }

    bool isReady() const { return m_ready; }
    QString home() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QStringList options() const
    {
        return m_server ? connectionOptions(m_server->dbms(), m_server->database(), m_server->dbParm())
                        : connectionOptions(QStringLiteral("SQLite"), file(QStringLiteral("demo.db")), QString());
    }
    // Sets up a connection to the same database that options() names, for tests that look into it
    // directly. It does not connect.
    void configure(Connection &connection) const
    {
        if (m_server) {
            m_server->configure(connection);
        } else {
            connection.DBMS = QStringLiteral("SQLite");
            connection.Database = file(QStringLiteral("demo.db"));
        }
    }

private:
    QTemporaryDir m_dir;
    // Null for SQLite; the file demo.db in m_dir is the database then.
    std::unique_ptr<TestDatabase> m_server;
    bool m_ready = false;
};

QStringList options(const TestDatabase &db)
{
    return connectionOptions(db.dbms(), db.database(), db.dbParm());
}

// Gives a database the demo's states, counties, mailing states and agencies,
// which the producers' lists on the worksheet offer.
bool copyReferenceTables(const DemoDatabase &demo, TestDatabase &target)
{
    // Reads over a connection of its own and writes over the target's. connect() gives 0 on
    // success. A return of false leaves the rows written so far uncommitted.
    Connection source;
    demo.configure(source);
    if (source.connect() != 0 || !target.connection().beginWrite())
        return false;
    const QStringList tables{"st_cnty", "state_abbrev", "agency_db"};
    for (const QString &table : tables) {
        QSqlQuery select(source.database());
        if (!select.exec("SELECT * FROM " + table))
            return false;
        // The insert is built from the record itself, so the columns need not be known here: two
        // columns a and b give "a,b" and "?,?". The values are bound by position, so both loops
        // must go through the fields in the same order.
        while (select.next()) {
            const QSqlRecord record = select.record();
            QStringList markers;
            QStringList columns;
            for (int i = 0; i < record.count(); ++i) {
                columns << record.fieldName(i);
                markers << "?";
            }
            QSqlQuery insert(target.connection().database());
            insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(','), markers.join(',')));
            for (int i = 0; i < record.count(); ++i)
                insert.addBindValue(select.value(i));
            if (!insert.exec()) {
                qWarning("%s: %s", qPrintable(table), qPrintable(insert.lastError().text()));
                return false;
            }
        }
    }
    // One commit covers the three tables. Without it tuvary-cli, which connects separately, would
    // not see the rows.
    return target.connection().commit();
}

// The first sheet of an XLSX file, read by the spreadsheet library of the
// tests' own install step: the frozen cell, then the rows. Fails the test
// when a column is narrower than its longest value as the sheet shows it.
bool readXlsx(const QString &path, QString *frozen, QList<QJsonArray> *rows)
{
    // The script prints one JSON object first, with the frozen cell, the column widths and the
    // length of each column's longest shown value, and then one JSON array for each row. Rows are
    // appended, so the caller passes an empty list.
    QProcess python;
    python.start(QStringLiteral(TUVARY_PYTHON), {QStringLiteral(TUVARY_XLSX_ROWS), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("xlsx_rows.py: %s", python.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    const QJsonObject sheet = QJsonDocument::fromJson(lines.first()).object();
    *frozen = sheet.value("frozen").toString();
    const QJsonArray widths = sheet.value("widths").toArray();
    const QJsonArray shown = sheet.value("shown").toArray();
    for (qsizetype column = 0; column < shown.size(); ++column) {
        // Widths count digits of the sheet's font; a column holds at least its value's characters.
        if (widths.at(column).toDouble() < shown.at(column).toDouble()) {
            // QFAIL returns without a value, which a function returning bool cannot do; qFail
            // records the failure and leaves the return to the next line.
            QTest::qFail(qPrintable(QStringLiteral("column %1 of %2 is %3 wide for a value of %4 characters")
                                        .arg(column + 1)
                                        .arg(path)
                                        .arg(widths.at(column).toDouble())
                                        .arg(shown.at(column).toInt())),
                         __FILE__, __LINE__);
            return false;
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            rows->append(QJsonDocument::fromJson(lines.at(i)).array());
    }
    return true;
}

// The CSV records of an export (plain fields only: the demo data has no quotes).
QList<QStringList> csvRecords(const QString &path)
{
    // The byte order mark would otherwise stick to the first column name, and trimming takes off
    // the carriage return of CRLF line ends. Empty fields are kept, "a,,b" giving three, so the
    // column numbers hold for every record.
    QList<QStringList> records;
    QByteArray bytes = fileBytes(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.trimmed().isEmpty())
            records << QString::fromUtf8(line.trimmed()).split(QLatin1Char(','));
    }
    return records;
}

// Whether a number's text has more than the 15 significant digits a spreadsheet keeps.
bool hasMoreDigitsThanADouble(const QString &text)
{
    // Leading zeros do not count, before or after the decimal point: "0.0123" has three digits.
    // Zeros after the first other digit do, so "100.50" has five.
    int digits = 0;
    for (const QChar c : text) {
        if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    }
    return digits > 15;
}

} // namespace

class ExchangeCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTripGivesTheSameFiles_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void roundTripGivesTheSameFiles();
    void spreadsheetSavedFilesComeBackAsExported_data();
    void spreadsheetSavedFilesComeBackAsExported();
    void importReportsAndCounts();
    void wrongUse_data();
    void wrongUse();
    void exportThatFailsLeavesTheFileAsItWas_data();
    void exportThatFailsLeavesTheFileAsItWas();
    void xlsxHoldsTheExportedFigures_data();
    void xlsxHoldsTheExportedFigures();
    void rateSheetHoldsTheJsonFigures();
    void backupHoldsTheCommittedRowsOnly_data();
    void backupHoldsTheCommittedRowsOnly();
    void backupNeverOverwrites();
    void outputsThatCannotBeWritten_data();
    void outputsThatCannotBeWritten();
    void backupRemovesWhatAKilledOneLeft();
};

// Exports the demo, imports that file into a second database of the same backend and exports
// again; the two files must match byte for byte. A value that changed on either way, or rows in
// another order, would show as a difference.
void ExchangeCommandsTest::roundTripGivesTheSameFiles()
{
    QFETCH(QString, backend);
    DemoDatabase demo(backend);
    QVERIFY(demo.isReady());
    // Has the tables but not the demo's rows, so what the second export finds in producers and
    // history can only have come from the import.
    TestDatabase empty(backend);
    QVERIFY(empty.isReady());
    QVERIFY(copyReferenceTables(demo, empty));
    for (const QString table : {"producers", "history"}) {
        const QString first = demo.file(table + "-1.csv");
        const QString second = demo.file(table + "-2.csv");
        CliRun run = runCli(QStringList{"export", table, "--out", first} + demo.options(), demo.home());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
        run = runCli(QStringList{"import", table, first} + options(empty), demo.home());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
        run = runCli(QStringList{"export", table, "--out", second} + options(empty), demo.home());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
        // Two files that could not be read would both come back empty and compare equal; the size
        // rules that out.
        QVERIFY(fileBytes(first).size() > 1000);
        QCOMPARE(fileBytes(second), fileBytes(first));
    }
    // Every figure crossed exactly.
    QCOMPARE(count(empty.connection(), "SELECT COUNT(*) FROM farm_info"), 192);
    QCOMPARE(csvRecords(demo.file("history-1.csv")).at(0).join(','),
             "year,ssn_taxid,stat_code,county_code,crop_code,liability,premium,indemnity,acres_plt,yield");
}

void ExchangeCommandsTest::spreadsheetSavedFilesComeBackAsExported_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("saved"); // how the spreadsheet saved the export
    QTest::addColumn<QStringList>("encoding");
    // Four ways of saving for each backend, and the row names carry both, as in "german/sqlite",
    // so a failure tells which pair broke.
    for (const QString &backend : TestDatabase::backends()) {
        // Codes turned into numbers: 017 became 17, 041 became 41, 05301 became 5301.
        QTest::newRow(qPrintable("default/" + backend)) << backend << "default" << QStringList();
        QTest::newRow(qPrintable("utf8/" + backend)) << backend << "utf8" << QStringList();
        QTest::newRow(qPrintable("windows-1252/" + backend))
            << backend << "windows-1252" << QStringList{"--encoding", "windows-1252"};
        // Semicolons and decimal commas.
        QTest::newRow(qPrintable("german/" + backend)) << backend << "german" << QStringList();
    }
}

// Imports an export that a spreadsheet opened and saved again, then exports it. The result must
// equal the export as it was before the spreadsheet touched it, so import has to put right what
// the spreadsheet changed.
void ExchangeCommandsTest::spreadsheetSavedFilesComeBackAsExported()
{
    QFETCH(QString, backend);
    QFETCH(QString, saved);
    QFETCH(QStringList, encoding);
    // Both branches give sqlite: the demo only lends its reference tables and its folder here, and
    // the backend of the row applies to the target.
    DemoDatabase demo(backend == QLatin1String("sqlite") ? backend : QStringLiteral("sqlite"));
    QVERIFY(demo.isReady());
    TestDatabase target(backend);
    QVERIFY(target.isReady());
    QVERIFY(copyReferenceTables(demo, target));
    const QString fixtures = QStringLiteral(TUVARY_SPREADSHEET_FILES);
    for (const QString table : {"producers", "history"}) {
        // For the german row this is "producers-calc-german.csv" and then
        // "history-calc-german.csv"; both are compared with the "-export.csv" file of their table,
        // whichever way they were saved.
        const QString file = QStringLiteral("%1/%2-calc-%3.csv").arg(fixtures, table, saved);
        // Only the windows-1252 row passes an option. The german files come without one, so import
        // has to recognise semicolons and decimal commas from the file itself.
        CliRun run = runCli(QStringList{"import", table, file} + encoding + options(target), demo.home());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
        const QString exported = demo.file(table + ".csv");
        run = runCli(QStringList{"export", table, "--out", exported} + options(target), demo.home());
        QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
        QCOMPARE(fileBytes(exported), fileBytes(QStringLiteral("%1/%2-export.csv").arg(fixtures, table)));
    }
}

// Takes one file through import step by step: refused for a bad line, repaired, tried with
// --dry-run, imported, refused as already there, and replaced. Each step relies on the state the
// one before left, so the order matters.
void ExchangeCommandsTest::importReportsAndCounts()
{
    DemoDatabase demo(QStringLiteral("sqlite"));
    QVERIFY(demo.isReady());
    const QString file = demo.file(QStringLiteral("demo-history.csv"));
    QVERIFY(QFile::exists(file));
    const QStringList import = QStringList{"import", "history", file} + demo.options();

    CliRun run = runCli(import, demo.home());
    // One bad line stops the whole file. That the good lines were not written shows further down,
    // where all 4 rows still count as new.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errLines, (QStringList{"tuvary-cli: " + file + " has 1 bad line; nothing was written:",
                                        "  line 3, liability \"-31240.50\": You must enter 0 or a number > 0"}));
    QCOMPARE(run.outLines, QStringList());

    // The commas on both sides tie the replacement to a whole field, so only the liability loses
    // its minus sign.
    writeFile(file, fileBytes(file).replace(",-31240.50,", ",31240.50,"));
    run = runCli(import + QStringList{"--dry-run"}, demo.home());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines, QStringList{"Checked " + file + " against farm_info: 4 rows would be inserted, 0 replaced; "
                                                           "nothing was written (--dry-run)."});
    // Inserting the same 4 rows now also proves that the dry run wrote nothing, since rows already
    // there are refused without --replace, as the next run shows.
    run = runCli(import, demo.home());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines, QStringList{"Imported " + file + " into farm_info: 4 rows inserted, 0 replaced."});
    run = runCli(import, demo.home());
    QCOMPARE(run.exitCode, 2);
    // Five lines fit one heading and one line for each of the 4 rows that exist already, the same
    // form as the report of the bad line above.
    QCOMPARE(run.errLines.size(), 5);
    // The same 4 rows move from inserted to replaced, so the two counts add up to the rows of the
    // file both times.
    run = runCli(import + QStringList{"--replace"}, demo.home());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.outLines, QStringList{"Imported " + file + " into farm_info: 0 rows inserted, 4 replaced."});

    // Karen Wolfe's fifth planted year makes her rateable.
    run = runCli(QStringList{"rate", "--ssn", "987-65-4389", "--state", "31", "--county", "141"} + demo.options(),
                 demo.home());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("\"status\":\"rated\""), qPrintable(run.out));
}

// The message column holds just the part that names the mistake, so the wording around it may
// change. No test makes in.csv, so a wrong table or encoding has to be reported ahead of the
// missing file.
void ExchangeCommandsTest::wrongUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("import unknown table") << QStringList{"import", "agencies", "in.csv"} << 2
                                          << "import takes producers or history, not \"agencies\"";
    QTest::newRow("import without a file") << QStringList{"import", "history"} << 2 << "the table";
    QTest::newRow("import missing file") << QStringList{"import", "history", "missing.csv"} << 2
                                         << "there is no file missing.csv";
    QTest::newRow("import unknown encoding") << QStringList{"import", "history", "in.csv", "--encoding", "ebcdic"} << 2
                                             << "--encoding must be utf-8, windows-1252 or latin1, not \"ebcdic\"";
    QTest::newRow("export without out") << QStringList{"export", "history"} << 2 << "--out FILE";
    QTest::newRow("export wrong format") << QStringList{"export", "history", "--format", "ods", "--out", "x"} << 2
                                         << "--format must be csv or xlsx";
    QTest::newRow("rate sheet without out") << QStringList{"rate", "--all", "--format", "xlsx"} << 2 << "--out FILE";
    QTest::newRow("backup without target") << QStringList{"backup"} << 2 << "the new file for the copy";
}

// Runs each wrong command against a working demo database, so the mistake in the arguments is the
// only thing that can stop it.
void ExchangeCommandsTest::wrongUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    DemoDatabase demo(QStringLiteral("sqlite"));
    QVERIFY(demo.isReady());
    const CliRun run = runCli(arguments + demo.options(), demo.home());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.errLines.join('\n').contains(message), qPrintable(run.errLines.join('\n')));

    // No database at all: the database failed.
    const CliRun missing = runCli(QStringList{"import", "history", demo.file("demo-history.csv"), "--database",
                                              demo.file("none.db")},
                                  demo.home());
    // Status 1 stands for the database, as against 2 for wrong use and 3, in the tests below, for
    // an output that cannot be written.
    QCOMPARE(missing.exitCode, 1);
}

void ExchangeCommandsTest::exportThatFailsLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "csv";
    QTest::newRow("xlsx") << "xlsx";
}

// Exports over an existing file while the size of files is capped. The old content must survive,
// so the new rows cannot go straight into that file, and whatever was written elsewhere must be
// cleared away.
void ExchangeCommandsTest::exportThatFailsLeavesTheFileAsItWas()
{
    QFETCH(QString, format);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(db.exec("INSERT INTO producer_info (ssn_taxid, state_code, county_code) VALUES ('111', '46', '017')"));
    // The recursive query counts y from 1 to 20000 and makes one row for each; y = 2 gives a
    // liability of 200.5. Liabilities that differ keep a compressed XLSX well above 16 KB as well.
    QVERIFY(db.exec("WITH RECURSIVE years(y) AS (SELECT 1 UNION ALL SELECT y + 1 FROM years WHERE y < 20000) "
                    "INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, liability, yield) "
                    "SELECT y, '111', '46', '017', '041', y * 100.25, 150.5 FROM years"));
    QVERIFY(db.connection().commit());
    QTemporaryDir outDir;
    const QString out = outDir.filePath("history." + format);
    // Far below the limit, so the earlier file itself is never what runs into it.
    writeFile(out, "earlier export");
    // A disk that fills up after 16 KB.
    const CliRun run =
        runCli(QStringList{"export", "history", "--format", format, "--out", out} + options(db), outDir.path(), 16384);
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.errLines.size(), 1);
    QVERIFY2(run.errLines.first().contains(out), qPrintable(run.errLines.first()));
    QCOMPARE(fileBytes(out), QByteArray("earlier export"));
    // The folder is also the program's home, so the listing would show a half-written temporary
    // file or anything else the run left there.
    QCOMPARE(entries(outDir.path()), QStringList{"history." + format});
}

void ExchangeCommandsTest::xlsxHoldsTheExportedFigures_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("C") << QByteArray("C");
    // Where the comma is the decimal point, the file's numbers still have a point.
    QTest::newRow("German") << QByteArray("de_DE.UTF-8");
}

// Exports the same table as CSV and as XLSX and compares them cell by cell. Only the XLSX run gets
// the locale, so the CSV stays the fixed point.
void ExchangeCommandsTest::xlsxHoldsTheExportedFigures()
{
    QFETCH(QByteArray, locale);
    // Asks only whether the system has the locale, and a null result skips the row. The handle is
    // freed at once because the child process sets its own locale from LC_ALL.
    const locale_t installed = newlocale(LC_ALL_MASK, locale.constData(), static_cast<locale_t>(nullptr));
    if (!installed)
        QSKIP("the locale is not installed here");
    freelocale(installed);
    DemoDatabase demo(QStringLiteral("sqlite"));
    QVERIFY(demo.isReady());
    const QString csv = demo.file("history.csv");
    const QString xlsx = demo.file("history.xlsx");
    QCOMPARE(runCli(QStringList{"export", "history", "--out", csv} + demo.options(), demo.home()).exitCode, 0);
    const QByteArray before = qgetenv("LC_ALL");
    // runProgram copies the environment of the test process, so setting the variable here is what
    // hands the locale to tuvary-cli. It is put back before the first check that could leave the
    // function.
    qputenv("LC_ALL", locale);
    const CliRun sheetRun =
        runCli(QStringList{"export", "history", "--format", "xlsx", "--out", xlsx} + demo.options(), demo.home());
    qputenv("LC_ALL", before);
    QCOMPARE(sheetRun.exitCode, 0);
    QString frozen;
    QList<QJsonArray> sheet;
    QVERIFY(readXlsx(xlsx, &frozen, &sheet));
    const QList<QStringList> records = csvRecords(csv);
    QCOMPARE(frozen, "A2");
    // Both counts include the header line, so row numbers mean the same in the sheet and the CSV.
    QCOMPARE(sheet.size(), records.size());
    for (qsizetype row = 0; row < records.size(); ++row) {
        const QStringList &expected = records.at(row);
        const QJsonArray &cells = sheet.at(row);
        QCOMPARE(cells.size(), expected.size());
        for (int column = 0; column < expected.size(); ++column) {
            const QJsonValue cell = cells.at(column);
            const QString where = QStringLiteral("row %1 column %2: %3").arg(row).arg(column).arg(expected.at(column));
            // Year and figures are numbers; codes and identifications stay text ("017").
            const bool number = row > 0 && (column == 0 || column >= 5);
            // An empty field must be a blank cell, not 0 or an empty text. For numbers the CSV
            // text goes through Decimal to the nearest double, and the cell must equal it exactly.
            if (expected.at(column).isEmpty())
                QVERIFY2(cell.isNull(), qPrintable(where));
            else if (number)
                QVERIFY2(cell.isDouble() && cell.toDouble() == *Decimal::fromString(expected.at(column)).toDouble(),
                         qPrintable(where));
            else
                QVERIFY2(cell.toString() == expected.at(column), qPrintable(where));
        }
    }
}

// Rates every producer twice, once as JSON lines and once as a sheet, and holds each cell against
// the value of the same name in the line.
void ExchangeCommandsTest::rateSheetHoldsTheJsonFigures()
{
    DemoDatabase demo(QStringLiteral("sqlite"));
    QVERIFY(demo.isReady());
    const QString xlsx = demo.file("rate.xlsx");
    // Both runs share a fixed day, so their results cannot differ because midnight passed between
    // them.
    const QStringList rate = QStringList{"rate", "--all", "--today", "2026-02-02"} + demo.options();
    const CliRun lines = runCli(rate, demo.home());
    QCOMPARE(lines.exitCode, 0);
    const CliRun sheetRun = runCli(rate + QStringList{"--format", "xlsx", "--out", xlsx}, demo.home());
    QVERIFY2(sheetRun.exitCode == 0, qPrintable(sheetRun.errLines.join('\n')));
    // With --out the result goes to the file alone; standard output must stay empty.
    QCOMPARE(sheetRun.outLines, QStringList());

    QString frozen;
    QList<QJsonArray> sheet;
    QVERIFY(readXlsx(xlsx, &frozen, &sheet));
    QCOMPARE(frozen, "D2"); // the header row and the producer key
    // One JSON line for each producer, plus the header row of the sheet.
    QCOMPARE(sheet.size(), lines.outLines.size() + 1);
    const QJsonArray header = sheet.first();
    int rated = 0;
    int longFigures = 0;
    for (qsizetype row = 0; row < lines.outLines.size(); ++row) {
        const QString &line = lines.outLines.at(row);
        const QJsonObject expected = QJsonDocument::fromJson(line.toUtf8()).object();
        const QJsonArray cells = sheet.at(row + 1);
        QCOMPARE(header.size(), expected.size());
        rated += expected.value("status").toString() == QLatin1String("rated");
        for (int column = 0; column < header.size(); ++column) {
            // Looked up by the header's name and not by position: QJsonObject sorts its keys, so
            // the order of the columns is lost in it.
            const QString key = header.at(column).toString();
            const QJsonValue want = expected.value(key);
            const QJsonValue cell = cells.at(column);
            const QString where = QStringLiteral("%1 of %2").arg(key, line.left(60));
            if (key == QLatin1String("notices")) {
                // A cell holds one value, so the list of notices is joined: "a" and "b" become
                // "a;b". No notices give an empty text, which an empty cell also reads as.
                QStringList notices;
                for (const QJsonValue notice : want.toArray())
                    notices << notice.toString();
                QVERIFY2(cell.toString() == notices.join(';'), qPrintable(where));
            } else if (want.isNull()) {
                QVERIFY2(cell.isNull(), qPrintable(where));
            } else if (want.isString()) {
                QVERIFY2(cell.toString() == want.toString(), qPrintable(where));
            } else {
                // Every figure is a number a spreadsheet can add: the double
                // nearest the line's exact figure, to the 16 digits the file
                // holds.
                QVERIFY2(cell.isDouble(), qPrintable(where));
                const double exact = want.toDouble();
                // The margin is relative: a figure of 250000 may be off by 2.5e-10, and a figure
                // of 0 must be exactly 0.
                QVERIFY2(std::abs(cell.toDouble() - exact) <= std::abs(exact) * 1e-15, qPrintable(where));
                const qsizetype at = line.indexOf(QStringLiteral("\"%1\":").arg(key));
                // Digits are counted in the text of the line, from the key to the next comma,
                // because the parsed value is already a double and has lost the extra ones.
                longFigures += hasMoreDigitsThanADouble(line.mid(at, line.indexOf(QLatin1Char(','), at) - at));
            }
        }
    }
    // Keeps the loop from passing on a sheet where hardly a producer could be rated and most
    // figures were null.
    QVERIFY(rated > 5);
    // The figures a double cannot hold exactly are numbers too.
    QVERIFY(longFigures > 5);
}

void ExchangeCommandsTest::backupHoldsTheCommittedRowsOnly_data()
{
    QTest::addColumn<bool>("writeAheadLog");
    QTest::newRow("write-ahead log") << true;
    QTest::newRow("rollback journal") << false;
}

// Copies a database while another connection has a write open. The copy must hold the committed
// producer 111 and not the pending 222, whichever way SQLite keeps its journal.
void ExchangeCommandsTest::backupHoldsTheCommittedRowsOnly()
{
    QFETCH(bool, writeAheadLog);
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // Comes before the first insert because SQLite does not switch to a write-ahead log inside a
    // transaction. The mode is stored in the database file, so tuvary-cli meets it too.
    if (writeAheadLog) {
        QSqlQuery wal(db.connection().database());
        QVERIFY(wal.exec("PRAGMA journal_mode=WAL"));
    }
    QVERIFY(db.exec("INSERT INTO producer_info (ssn_taxid, state_code, county_code) VALUES ('111', '46', '017')"));
    QVERIFY(db.connection().commit());
    // The program's connection holds an unsaved producer.
    QVERIFY(db.exec("INSERT INTO producer_info (ssn_taxid, state_code, county_code) VALUES ('222', '46', '017')"));

    QTemporaryDir home;
    const QString copy = home.filePath("copy.db");
    const CliRun run = runCli(QStringList{"backup", copy} + options(db), home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
    QCOMPARE(run.outLines, QStringList{"Copied " + db.database() + " to " + copy + "."});
    // The pending producer is committed only now, after the copy was made. That this works shows
    // the backup did not upset the open transaction.
    QVERIFY(db.connection().commit());

    // Opens the copy like any other database, so it also has to pass whatever connect() asks of
    // one.
    Connection reader;
    reader.DBMS = QStringLiteral("SQLite");
    reader.Database = copy;
    QCOMPARE(reader.connect(), 0);
    QCOMPARE(count(reader, "SELECT COUNT(*) FROM producer_info WHERE ssn_taxid = '111'"), 1);
    // Together with the count before, this says that 111 is there and that nothing else is.
    QCOMPARE(count(reader, "SELECT COUNT(*) FROM producer_info"), 1);
    QSqlQuery check(reader.database());
    // SQLite answers with a single row "ok" when it finds nothing wrong; other rows describe
    // damage.
    QVERIFY(check.exec("PRAGMA integrity_check") && check.next());
    QCOMPARE(check.value(0).toString(), "ok");
    // The source has both producers, so the single one in the copy comes from the moment of the
    // backup and not from a lost insert.
    QCOMPARE(count(db.connection(), "SELECT COUNT(*) FROM producer_info"), 2);
}

// Covers two refusals, a target that exists and a database that is not SQLite. Both end with
// status 2 and leave the folder as it was.
void ExchangeCommandsTest::backupNeverOverwrites()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QTemporaryDir home;
    const QString copy = home.filePath("copy.db");
    writeFile(copy, "last week's backup");
    CliRun run = runCli(QStringList{"backup", copy} + options(db), home.path());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errLines, QStringList{"tuvary-cli: " + copy + " exists already; a backup never overwrites a file"});
    QCOMPARE(fileBytes(copy), QByteArray("last week's backup"));
    // No temporary file may be left beside the old one either.
    QCOMPARE(entries(home.path()), QStringList{"copy.db"});

    TestDatabase server(QStringLiteral("postgresql"));
    QVERIFY(server.isReady());
    run = runCli(QStringList{"backup", home.filePath("pg.db")} + options(server), home.path());
    QCOMPARE(run.exitCode, 2);
    // For a PostgreSQL database the message has to point to that server's own tool, and no pg.db
    // may appear.
    QVERIFY2(run.errLines.join('\n').contains("pg_dump"), qPrintable(run.errLines.join('\n')));
    QCOMPARE(entries(home.path()), QStringList{"copy.db"});
}

// Seven commands that write a file or folder, each with two kinds of failure: a path that cannot
// exist and a disk that is full.
void ExchangeCommandsTest::outputsThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments"); // OUT stands for the file or folder to write
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    const QStringList rated{"--ssn", "987-65-4301", "--state", "46", "--county", "017", "--out", "OUT"};
    const QList<std::pair<const char *, QStringList>> commands{
        {"export csv", {"export", "history", "--out", "OUT"}},
        {"export xlsx", {"export", "history", "--format", "xlsx", "--out", "OUT"}},
        {"rate sheet", {"rate", "--all", "--format", "xlsx", "--out", "OUT"}},
        {"worksheet", QStringList{"print", "worksheet"} + rated},
        {"agreement", QStringList{"print", "agreement"} + rated},
        {"agreements", {"print", "agreement", "--all", "--out", "OUT"}},
        {"backup", {"backup", "OUT"}},
    };
    // Gives 14 rows, two for each command. The first test looks for --all in the arguments, so the
    // rate sheet is also tried inside a file, next to print agreement.
    for (const auto &[name, arguments] : commands) {
        // print --all makes its folder; one inside a file it cannot.
        if (arguments.contains("--all"))
            QTest::addRow("%s, folder inside a file", name) << arguments << false << "Not a directory";
        else
            QTest::addRow("%s, missing folder", name) << arguments << false << "No such file or directory";
        QTest::addRow("%s, full disk", name) << arguments << true << "No space left on device";
    }
}

// Runs a command that must fail while writing, and checks that it ends with status 3 and one line
// giving the system's reason.
void ExchangeCommandsTest::outputsThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    DemoDatabase demo(QStringLiteral("sqlite"));
    QVERIFY(demo.isReady());
    {
        // Enough to fill any small disk: many years of history and many producers.
        Connection sqlca;
        // The rows are added over a direct connection, which the block closes again, so no lock is
        // left when tuvary-cli opens the database.
        demo.configure(sqlca);
        QCOMPARE(sqlca.connect(), 0);
        QVERIFY(sqlca.beginWrite());
        QSqlQuery fill(sqlca.database());
        // Adds the years 3001 to 8000 for one producer, the one the worksheet and agreement rows
        // print.
        QVERIFY(fill.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                          "INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, liability) "
                          "SELECT 3000 + i, '987-65-4301', '46', '017', '041', i * 100.25 FROM n"));
        // Adds the producers X1 to X3000, which gives the commands that work through all producers
        // enough to write.
        QVERIFY(fill.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                          "INSERT INTO producer_info (ssn_taxid, state_code, county_code, last_name) "
                          "SELECT 'X' || i, '46', '017', 'Filler' FROM n"));
        QVERIFY(sqlca.commit());
    }
    // The full disk needs an existing folder to be mounted on. The other one is left unmade or,
    // for "Not a directory", made as a plain file.
    const QString folder = demo.file(fullDisk ? "full" : "missing");
    if (fullDisk)
        QVERIFY(QDir().mkpath(folder));
    if (reason == QLatin1String("Not a directory"))
        writeFile(folder, "a file where a folder would be");
    // A single print gets a PDF name, print --all a folder to make, and the remaining commands a
    // plain file name, each one level below the folder that causes the failure.
    const QString out = folder + (arguments.first() == QLatin1String("print") && !arguments.contains("--all")
                                      ? "/out.pdf"
                                      : arguments.contains("--all") && arguments.first() == QLatin1String("print")
                                          ? "/agreements"
                                          : "/out");
    // Replaces the whole argument at the place where OUT stands, so the path needs no quoting.
    arguments.replace(arguments.indexOf("OUT"), out);
    const QStringList all = arguments + demo.options();
    const CliRun run = fullDisk ? runCliOnFullDisk(all, demo.home(), folder) : runCli(all, demo.home());
    // Has to come before the check of the exit status, or a system that cannot make a full disk
    // would count as a failure.
    if (run.exitCode == fullDiskUnavailable)
        QSKIP("no full disk can be made here (no user namespaces)");
    const QString said = run.errLines.join('\n');
    QCOMPARE(run.exitCode, 3);
    // One line in the program's words, with the system's reason.
    QVERIFY2(run.errLines.size() == 1, qPrintable(said));
    QVERIFY2(said.startsWith("tuvary-cli: ") && said.contains(reason), qPrintable(said));
    QVERIFY2(said.contains(fullDisk ? folder : out.left(out.lastIndexOf('/'))), qPrintable(said));
    // Raw log lines of a library and a reason that says nothing must not get through to the user.
    QVERIFY2(!said.contains("[ERROR]") && !said.contains("Unknown error"), qPrintable(said));
    // The command may not help itself by making the missing folder; where a plain file stood, it
    // must not have become one.
    if (!fullDisk)
        QVERIFY(!QFileInfo(folder).isDir());
}

// Puts leftovers of several origins into a folder and makes a new backup there. Only those of a
// dead process on this machine may go, because the others may still be in use.
void ExchangeCommandsTest::backupRemovesWhatAKilledOneLeft()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QTemporaryDir home;
    // What backups killed midway leave: the half copy and SQLite's journal,
    // named after the machine and a process that no longer runs.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    // Read before waitForFinished(), since QProcess reports 0 once the process has ended. Waiting
    // then makes sure that the number belongs to a process that is gone.
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished() && deadPid > 0);
    QString machine = QSysInfo::machineHostName();
    // The names carry the host name with other characters turned into hyphens, so "my.host"
    // appears as "my-host". Without this step the stale file would look like one from another
    // machine.
    machine.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("-"));
    const QString stale = QStringLiteral(".copy.db.%1.%2-0123abcd.tmp").arg(machine).arg(deadPid);
    // A backup that still runs, and one of another machine sharing the folder.
    const QString running = QStringLiteral(".copy.db.%1.%2-4567abcd.tmp").arg(machine).arg(QCoreApplication::applicationPid());
    const QString elsewhere = QStringLiteral(".copy.db.%1-elsewhere.%2-89abcdef.tmp").arg(machine).arg(deadPid);
    for (const QString &name : {stale, stale + "-journal", running, elsewhere, QStringLiteral(".notes.tmp")})
        writeFile(home.filePath(name), "half a copy");

    // Writes copy2.db while the leftovers are named after copy.db, so the cleaning has to cover
    // more than files of the same target.
    const CliRun run = runCli(QStringList{"backup", home.filePath("copy2.db")} + options(db), home.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.errLines.join('\n')));
    QStringList left = entries(home.path());
    left.sort();
    // Only the stale copy and its journal are missing from this list. Both lists are sorted the
    // same way, since the machine's name decides where the entries fall.
    QStringList kept{running, elsewhere, ".notes.tmp", "copy2.db"};
    kept.sort();
    QCOMPARE(left, kept);
}

// Needs no display: the tests use files, databases and child processes, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(ExchangeCommandsTest)
#include "tst_ExchangeCommands.moc"
