// Printing in process, over the demo producers: the batch of agreements
// counts what it printed and what it left out and why, and one producer's
// printout answers each way it cannot be printed with its failure.
#include "TestDatabase.h"
#include "core/Clock.h"
#include "data/Globals.h"
#include "services/DemoData.h"
#include "services/Printing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The key of a producer that can be rated: oneProducer prints both documents for it, and the batch
// test takes its agency away to make one agreement incomplete. The fields are ssn_taxid, state
// code and county code, in that order.
const ProducerBatch::Key rated{QStringLiteral("987-65-4301"), QStringLiteral("46"), QStringLiteral("017")};
// Fewer than three non-loss years.
const ProducerBatch::Key unrated{QStringLiteral("987-65-4334"), QStringLiteral("38"), QStringLiteral("003")};

} // namespace

class PrintingTest : public QObject
{
    Q_OBJECT

private slots:
    // A pinned day keeps the tests independent of the day they run on. cleanup hands over a null
    // date, so the pin does not outlast the test.
    void init() { Clock::setToday(QDate(2026, 3, 2)); }
    void cleanup() { Clock::setToday(QDate()); }
    void agreementsOfEveryRatedProducer_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void agreementsOfEveryRatedProducer();
    void oneProducer_data();
    void oneProducer();
};

// Fills the demo data, spoils one producer, calculates, prints the whole batch and then checks the
// outcome three ways: against the callbacks, against its own counts and against the files in the
// folder.
void PrintingTest::agreementsOfEveryRatedProducer()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    // A backend that is not ready ends its row here, because everything below needs the
    // connection.
    if (!db.isReady())
        return;
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    // One rated producer's agency goes: its agreement cannot be printed.
    QVERIFY(db.exec(QStringLiteral("UPDATE producer_info SET agency_cd = NULL WHERE ssn_taxid = '987-65-4301'")));
    QVERIFY(db.connection().commit());
    // Calculated after the agency is gone and the change committed, so the batch works on the data
    // as changed.
    QVERIFY(f_yr_calcs(db.connection()));

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("season/agreements"));
    // No producer count can be -2, so the 20 checked below proves that the callback ran.
    long started = -2;
    // This counter hides the key of the same name, which is why the key is written ::rated further
    // down.
    long rated = 0;
    QStringList notPrinted;
    // The folder and its parent do not exist yet; the batch has to make both. The callbacks take
    // the number of producers at the start, a tick for each producer, and the message about one
    // that could not be printed.
    const Printing::BatchOutcome outcome = Printing::printAllAgreements(
        db.connection(), folder,
        {[&](long producers) { started = producers; }, [&]() { ++rated; },
         [&](const QString &message) { notPrinted << message; }});
    QVERIFY2(!outcome.failure.failed(), qPrintable(outcome.failure.message));
    QCOMPARE(started, 20L);
    // The tick comes for producers left out as well: 20 ticks, though some of the 20 get no file.
    QCOMPARE(rated, 20L);
    // Every producer lands in one of the three counts. With one incomplete, printed and unrated
    // share the other 19.
    QCOMPARE(outcome.printed + outcome.unrated + outcome.incomplete, 20L);
    QCOMPARE(outcome.incomplete, 1L);
    // Only the incomplete agreement is reported by message. The unrated producers are counted
    // without one, or the list would be longer.
    QCOMPARE(notPrinted.size(), 1);
    QVERIFY2(notPrinted.first().contains(QStringLiteral("987-65-4301")), qPrintable(notPrinted.first()));
    QVERIFY(outcome.unrated > 0);
    QVERIFY(outcome.printed > 0);
    // Hidden files are listed too, so a leftover dot file would upset the comparison with the
    // printed count.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), qsizetype(outcome.printed));
    QVERIFY2(!files.contains(Printing::agreementFileName(unrated)), qPrintable(files.join(' ')));
    QVERIFY2(!files.contains(Printing::agreementFileName(::rated)), qPrintable(files.join(' ')));

    // A folder that cannot be made is an output that cannot be written.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of the folder is a plain file, so no folder can be made below it. The callbacks
    // are left out here, which the function allows.
    const Printing::BatchOutcome blocked = Printing::printAllAgreements(db.connection(), blocker.fileName() + "/x");
    QCOMPARE(blocked.failure.kind, Failure::Kind::NotWritten);
    QCOMPARE(blocked.printed, 0L);
}

void PrintingTest::oneProducer_data()
{
    // The enums travel as int and are cast back in oneProducer. The file is relative to a
    // temporary folder, unless it starts with DB, which stands for the path of the database.
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("ssn");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const int worksheet = int(Printouts::Document::Worksheet);
    const int agreement = int(Printouts::Document::WrittenAgreement);
    const int none = int(Failure::Kind::None);
    const int refused = int(Failure::Kind::Refused);
    QTest::newRow("worksheet") << worksheet << rated.ssn_taxid << rated.state_code << rated.county_code << "a.pdf"
                               << none << QString();
    QTest::newRow("agreement") << agreement << rated.ssn_taxid << rated.state_code << rated.county_code << "a.pdf"
                               << none << QString();
    QTest::newRow("missing producer") << agreement << "000-00-0000" << "46" << "017" << "a.pdf" << refused
                                      << "no producer with ssn_taxid \"000-00-0000\", state code \"46\" and county "
                                         "code \"017\"; nothing printed";
    QTest::newRow("cannot be rated") << worksheet << unrated.ssn_taxid << unrated.state_code << unrated.county_code
                                     << "a.pdf" << refused << "cannot be rated";
    // The name becomes the database path with "-journal" behind it. The refusal goes by the name,
    // as the test makes no such file.
    QTest::newRow("a file of the database") << worksheet << rated.ssn_taxid << rated.state_code << rated.county_code
                                            << "DB-journal" << refused << "is a file of the database";
    // The folder "none" is never made. Unlike the batch, printing one producer does not create the
    // folder of its file.
    QTest::newRow("missing folder") << agreement << rated.ssn_taxid << rated.state_code << rated.county_code
                                    << "none/a.pdf" << int(Failure::Kind::NotWritten) << "";
}

void PrintingTest::oneProducer()
{
    QFETCH(int, document);
    QFETCH(QString, ssn);
    QFETCH(QString, state);
    QFETCH(QString, county);
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(QString, message);
    // SQLite only: the DB names need a database that is a file with a path.
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    QVERIFY(db.connection().commit());
    QVERIFY(f_yr_calcs(db.connection()));
    QTemporaryDir dir;
    // For "DB-journal", mid(2) leaves "-journal", which is appended to the database path.
    const QString path = file.startsWith(QLatin1String("DB")) ? db.database() + file.mid(2) : dir.filePath(file);
    const Failure failure =
        Printing::printProducer(db.connection(), Printouts::Document(document), {ssn, state, county}, path);
    QCOMPARE(int(failure.kind), kind);
    // A part is enough, so a row can give just the telling words of a longer message.
    QVERIFY2(failure.message.contains(message), qPrintable(failure.message));
    // A file is there exactly when printing succeeded; a refusal or a failed write must leave none
    // behind.
    QCOMPARE(QFile::exists(path), kind == int(Failure::Kind::None));
}

QTEST_MAIN(PrintingTest)
#include "tst_Printing.moc"
