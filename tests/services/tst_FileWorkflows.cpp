// import, export and the backup copy in process, on the demo data: what each
// did, and each way it is refused or fails, as its outcome. No check of an
// imported value asks the operator anything.
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "services/DatabaseCopy.h"
#include "services/DemoData.h"
#include "services/FileExport.h"
#include "services/FileImport.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both are set up before main() and dereferenced unchecked, so the names must be ones that byName
// knows.
const ExchangeTable history = *ExchangeTable::byName(QStringLiteral("history"));
const ExchangeTable producers = *ExchangeTable::byName(QStringLiteral("producers"));

// Returns -1 if the query fails, so that a failure is not read as an empty table.
int historyRows(Connection &connection)
{
    QSqlQuery query(connection.database());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM farm_info")) && query.next() ? query.value(0).toInt() : -1;
}

// Returns the full path, or an empty string if the file could not be opened or was written only in
// part. The file is closed on return, so the import can read it at once.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return file.fileName();
}

} // namespace

// Fills a database with the demo data for 2025, commits it and runs the workflows on it. The
// outcomes are checked against row counts taken from the database and against the files on disk,
// so the tests need not know how large the demo is.
class FileWorkflowsTest : public QObject
{
    Q_OBJECT

private slots:
    void importsAllLinesOrNone_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void importsAllLinesOrNone();
    void exportsWhatImportTakesBack_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void exportsWhatImportTakesBack();
    void copiesSqliteOnly();
};

void FileWorkflowsTest::importsAllLinesOrNone()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    // Makes the demo data the state that a refused import has to fall back to.
    QVERIFY(db.connection().commit());
    const int before = historyRows(db.connection());
    QTemporaryDir dir;
    // Has to exist before the first import to record what is shown; the checks on `shown` expect
    // it to stay empty.
    RecordingMessages messages;

    // The demo file's negative liability, a number that is none, a width too
    // large: each refused in the report, nothing written, nobody asked.
    QByteArray bad = DemoData::historyCsv(2025);
    // The problems are expected in the order of the lines: first the one already in the demo file,
    // then "abc" as the liability, then the crop code 04100, which is two digits longer than 041.
    bad += "2025,987-65-4301,46,017,041,abc,1.00,0.00,10.00,100.00\r\n"
           "2024,987-65-4301,46,017,04100,1.00,1.00,0.00,10.00,100.00\r\n";
    const QString badFile = writeFile(dir, QStringLiteral("bad.csv"), bad);
    // A dry run must find the same problems as a real one, so both go through the same checks. In
    // the braces, the first flag asks for replacing and the second for a dry run.
    for (const bool dryRun : {false, true}) {
        const FileImport::Outcome outcome = FileImport::run(db.connection(), history, badFile, {false, dryRun, {}});
        QCOMPARE(outcome.failure.kind, Failure::Kind::Refused);
        // The message ends with a colon because the single problems are in the report and not in
        // the text.
        QCOMPARE(outcome.failure.message, badFile + QStringLiteral(" has 3 bad lines; nothing was written:"));
        // The count is a long, and QCOMPARE wants both sides of the same type.
        QCOMPARE(outcome.report.badLines, 3L);
        QCOMPARE(outcome.report.problems.size(), 3);
        QCOMPARE(outcome.report.problems.at(0).reason, QStringLiteral("You must enter 0 or a number > 0"));
        QCOMPARE(outcome.report.problems.at(1).reason, QStringLiteral("Liability takes a number; \"abc\" is not one."));
        QCOMPARE(outcome.report.problems.at(2).column, QStringLiteral("crop_code"));
        QCOMPARE(historyRows(db.connection()), before);
    }
    QCOMPARE(messages.shown.size(), 0);

    // Mended, the file goes in whole; a dry run only counts.
    QByteArray good = DemoData::historyCsv(2025);
    // The commas on both sides make sure that only this whole value is changed. It was the only
    // bad line of the demo file, so the rest can go in.
    good.replace(",-31240.50,", ",31240.50,");
    const QString goodFile = writeFile(dir, QStringLiteral("good.csv"), good);
    const FileImport::Outcome dry = FileImport::run(db.connection(), history, goodFile, {false, true, {}});
    QVERIFY2(!dry.failure.failed(), qPrintable(dry.failure.message));
    // The dry run's count becomes the number expected of the real import, so no size of the demo
    // file is written down here.
    const long lines = dry.report.inserted;
    QVERIFY(lines > 0);
    QCOMPARE(historyRows(db.connection()), before);
    const FileImport::Outcome done = FileImport::run(db.connection(), history, goodFile, {});
    QVERIFY2(!done.failure.failed(), qPrintable(done.failure.message));
    QCOMPARE(done.report.inserted, lines);
    QVERIFY(done.report.written);
    // The count grows by every line of the file, so none of them replaced a row already there.
    QCOMPARE(historyRows(db.connection()), before + int(lines));
    // Again, the keys are taken unless replacing is asked for.
    QCOMPARE(FileImport::run(db.connection(), history, goodFile, {}).failure.kind, Failure::Kind::Refused);
    // All keys exist after the first import, so with replacing on, every line counts as replaced.
    const FileImport::Outcome replaced = FileImport::run(db.connection(), history, goodFile, {true, false, {}});
    QVERIFY2(!replaced.failure.failed(), qPrintable(replaced.failure.message));
    QCOMPARE(replaced.report.replaced, lines);

    const FileImport::Outcome missing =
        FileImport::run(db.connection(), history, dir.filePath(QStringLiteral("none.csv")), {});
    QCOMPARE(missing.failure.kind, Failure::Kind::Refused);
    QVERIFY2(missing.failure.message.endsWith("; nothing was written"), qPrintable(missing.failure.message));
    // Only SQLite keeps the database in a file that could be named as the file to import.
    if (backend == QLatin1String("sqlite")) {
        const FileImport::Outcome own = FileImport::run(db.connection(), history, db.database(), {});
        QCOMPARE(own.failure.kind, Failure::Kind::Refused);
        QVERIFY2(own.failure.message.contains("is a file of the database"), qPrintable(own.failure.message));
    }
    QCOMPARE(messages.shown.size(), 0);
}

void FileWorkflowsTest::exportsWhatImportTakesBack()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    QVERIFY(db.connection().commit());
    QTemporaryDir dir;
    for (const TableExport::Format format : {TableExport::Format::Csv, TableExport::Format::Xlsx}) {
        const QString path = dir.filePath(format == TableExport::Format::Csv ? "history.csv" : "history.xlsx");
        const FileExport::Outcome outcome = FileExport::run(db.connection(), history, path, format);
        QVERIFY2(!outcome.failure.failed(), qPrintable(outcome.failure.message));
        // Counted afresh from the table; the export has to hold every row in both formats.
        QCOMPARE(outcome.rows, long(historyRows(db.connection())));
        QCOMPARE(outcome.unreadableValues, QStringList());
        QVERIFY(QFile::exists(path));
    }
    const FileExport::Outcome producersOut =
        FileExport::run(db.connection(), producers, dir.filePath("producers.csv"), TableExport::Format::Csv);
    QCOMPARE(producersOut.rows, 20L);
    // Every exported line comes back as a replacement.
    const FileImport::Outcome back =
        FileImport::run(db.connection(), history, dir.filePath("history.csv"), {true, true, {}});
    QVERIFY2(!back.failure.failed(), qPrintable(back.failure.message));
    // Replacing and dry run are both on, so nothing is written. If a key had changed on its way
    // through the CSV file, its line would count as inserted and this number would be too small.
    QCOMPARE(back.report.replaced, long(historyRows(db.connection())));

    // The request itself is in order but the folder does not exist, so the kind is NotWritten and
    // not Refused.
    const FileExport::Outcome unwritable = FileExport::run(db.connection(), history, dir.filePath("none/history.csv"),
                                                           TableExport::Format::Csv);
    QCOMPARE(unwritable.failure.kind, Failure::Kind::NotWritten);
    QCOMPARE(unwritable.rows, 0L);
    // The name with "-wal" is SQLite's write-ahead log beside the database. Writing an export
    // there would destroy data, so the file need not be the database itself to be refused.
    if (backend == QLatin1String("sqlite")) {
        const FileExport::Outcome own =
            FileExport::run(db.connection(), history, db.database() + "-wal", TableExport::Format::Csv);
        QCOMPARE(own.failure.kind, Failure::Kind::Refused);
    }
}

void FileWorkflowsTest::copiesSqliteOnly()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    QVERIFY(db.connection().commit());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.db"));
    // Each copy gets a new source connection with the settings of the test database. It is handed
    // over without connect() having been called.
    const auto copyTo = [&](const QString &path) {
        Connection source;
        db.configure(source);
        return DatabaseCopy::run(source, path);
    };
    const DatabaseCopy::Outcome copied = copyTo(target);
    QVERIFY2(!copied.failure.failed(), qPrintable(copied.failure.message));
    QCOMPARE(copied.database, db.database());
    // Opening the copy and counting its rows shows that it is a working database and not merely a
    // file of that name.
    Connection copy;
    copy.DBMS = QStringLiteral("SQLite");
    copy.Database = target;
    QCOMPARE(copy.connect(), 0);
    QCOMPARE(historyRows(copy), historyRows(db.connection()));

    // Called on the spot, so that the file is read and closed again before the next copy is tried.
    const QByteArray before = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // An existing target is refused and must keep its bytes, even though it is an earlier copy of
    // the same database.
    const DatabaseCopy::Outcome exists = copyTo(target);
    QCOMPARE(exists.failure.kind, Failure::Kind::Refused);
    QFile again(target);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
    // The database as its own target is refused too.
    QCOMPARE(copyTo(db.database()).failure.kind, Failure::Kind::Refused);
    QCOMPARE(copyTo(dir.filePath(QStringLiteral("none/copy.db"))).failure.kind, Failure::Kind::NotWritten);

    // Nothing connects to this server in the test; the settings are enough for the refusal, which
    // points to pg_dump instead.
    Connection server;
    server.DBMS = QStringLiteral("PostgreSQL");
    server.Database = QStringLiteral("tuvary");
    const DatabaseCopy::Outcome refused = DatabaseCopy::run(server, target + "2");
    QCOMPARE(refused.failure.kind, Failure::Kind::Refused);
    QVERIFY2(refused.failure.message.contains("pg_dump"), qPrintable(refused.failure.message));
    // The refusal must come before the target file is created.
    QVERIFY(!QFile::exists(target + "2"));
}

QTEST_GUILESS_MAIN(FileWorkflowsTest)
#include "tst_FileWorkflows.moc"
