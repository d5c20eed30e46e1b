// The rate loader window over a load of the test's own: its chained steps,
// what the status line and the operator are told, the frame's Load New Rates
// and the crop-year calendar afterwards.
#include "data/Connection.h"
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"
#include "FakeHost.h"
#include "data/Globals.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "office/w_currates.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

// Exercises the rate loader window with a ScriptedJob in place of a real load, so each test
// decides what beginning, loading and committing do. The window owns the job, while the test keeps
// the shared Script with its hooks and counters and can read them after both are gone. FakeHost
// gathers the status texts and LoaderMessages what the operator is told, along with the window's
// visibility at that moment. Showing the window starts the chain; the later steps need the event
// loop, so each test waits for a message or for the window's end before it checks.
class RateLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windowAsDesigned();
    void loadThatSucceeded();
    void loadThatFailed_data();
    void loadThatFailed();
    void calendarUnreadableAfterTheLoad();
    void loadAsksAboutOtherWindowsWrites();
    void eventsRunBetweenChunks();
    void cancelTakesTheLoadBack();

private:
    // Replaced by init before each test, so no test sees another's rates.
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

// In the order of the steps; loadThatSucceeded compares whole and partial lists against it, so the
// order matters as much as the wording.
const QStringList stepTexts = {"Please wait Retrieving Data...", "Please wait, deleting old Data...",
                               "Please wait, importing new Data..."};

// Records, with every message, whether the loader window was still on screen.
class LoaderMessages : public RecordingMessages
{
public:
    // The visibility is noted before the message is passed on, so it describes the screen as the
    // message appears. A loader already deleted counts as not shown, as the QPointer is null by
    // then.
    int present(const Messages::Message &message) override
    {
        loaderShown << (loader && loader->isVisible());
        return RecordingMessages::present(message);
    }

    QPointer<QWidget> loader;
    QList<bool> loaderShown;
};

// Begins a write before the statement and leaves the commit to the caller, so a scripted step can
// change the table and a later one can commit it.
bool execOn(Connection &connection, const QString &statement)
{
    if (!connection.beginWrite())
        return false;
    QSqlQuery query(connection.database());
    if (query.exec(statement))
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    return false;
}

// The values follow the column list of the INSERT statements, which name all ten. The year goes in
// as an unquoted number, so one beyond 16 bits can be stored as well.
QString rateRow(int year)
{
    return QStringLiteral("('46', '017', %1, '016', '003', 0.75, 'A', 0, 999.999, 0.082)").arg(year);
}

// A load of the test's own: each step runs what the test gave it. The script
// and its counts outlive the job, which the window deletes when it is done.
class ScriptedJob : public RateLoadJob
{
public:
    // The defaults make a load that succeeds in one chunk, so a test sets only the hooks it cares
    // about.
    struct Script
    {
        std::function<bool()> onBegin = [] { return true; };
        // Called with the number of the chunk (from 1); the records of a chunk.
        std::function<Step(int)> onChunk = [](int) { return Step::Loaded; };
        std::function<bool()> onCommit = [] { return true; };
        QString failure;
        int chunks = 0;
        int commits = 0;
        int cancels = 0;
        Progress progress;
    };
    // A test copies this pointer before it moves the job into the window; afterwards the job is
    // out of its reach.
    const std::shared_ptr<Script> script = std::make_shared<Script>();

    void setProgressHandler(Progress handler) override { script->progress = std::move(handler); }
    bool begin() override { return script->onBegin(); }
    // Counts before calling, so the first chunk is number 1 and chunks also holds the number of
    // calls made. The argument is ignored: a scripted chunk lasts as long as its hook does.
    Step loadRecords(qint64) override { return script->onChunk(++script->chunks); }
    bool commit() override
    {
        // Counted before the hook runs, so a commit that fails is counted too.
        ++script->commits;
        return script->onCommit();
    }
    void cancel() override { ++script->cancels; }
    QString message() const override { return script->failure; }
};

} // namespace

// Qt Test calls this before every test and every data row. It stores 1997 to 1999 and has
// f_yr_calcs read them into the global calendar, which would otherwise still hold the years of the
// test before.
void RateLoaderTest::init()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("sqlite"));
    QVERIFY(m_db->isReady());
    QVERIFY(m_db->exec(QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, type_code, "
                                      "practice_code, coverage, r_span, low_aph, high_aph, rate) VALUES ")
                       + QStringList{rateRow(1997), rateRow(1998), rateRow(1999)}.join(QStringLiteral(", "))));
    QVERIFY(m_db->connection().commit());
    QVERIFY(f_yr_calcs(m_db->connection()));
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>(1997));
}

void RateLoaderTest::windowAsDesigned()
{
    FakeHost host;
    w_currates loader(m_db->connection(), &host, std::make_unique<ScriptedJob>());
    QVERIFY(loader.isWindow());
    QCOMPARE(loader.objectName(), QStringLiteral("w_currates"));
    QCOMPARE(loader.windowTitle(), QStringLiteral("Updateing Rates"));
    QCOMPARE(loader.currentRatesText()->text(), QStringLiteral("Please Wait While rates are being updated....."));
    QCOMPARE(loader.currentRatesText()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(loader.currentRatesText()->font().pointSize(), 14);
    QCOMPARE(loader.cancelButton()->text(), QStringLiteral("Cancel"));
    const Qt::WindowFlags flags = loader.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Nothing runs before the window is shown.
    QCoreApplication::processEvents();
    QVERIFY(host.statusTexts.isEmpty());
}

void RateLoaderTest::loadThatSucceeded()
{
    Connection &sqlca = m_db->connection();
    LoaderMessages messages;
    FakeHost host;
    auto job = std::make_unique<ScriptedJob>();
    const std::shared_ptr<ScriptedJob::Script> script = job->script;
    ScriptedJob::Script &steps = *script;
    // A copy taken inside begin, to prove that the second text is up before the old data is
    // touched.
    QStringList statusAtBegin;
    int progressMaximum = -1;
    int progressValue = -1;
    steps.onBegin = [&] {
        statusAtBegin = host.statusTexts;
        return execOn(sqlca, QStringLiteral("DELETE FROM current_nisilage_rate WHERE year = 1997"));
    };
    steps.onChunk = [&](int chunk) {
        // Reports the chunks done before this one out of 3: 0, then 1, then 2. The bar therefore
        // reaches 2 in the third chunk, which the valueChanged handler waits for.
        steps.progress(chunk - 1, 3);
        if (chunk < 3)
            return RateLoadJob::Step::More;
        // The file's year in.
        return execOn(sqlca, QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, "
                                            "type_code, practice_code, coverage, r_span, low_aph, high_aph, rate) "
                                            "VALUES ")
                                 + rateRow(2000))
                   ? RateLoadJob::Step::Loaded
                   : RateLoadJob::Step::Failed;
    };
    steps.onCommit = [&] { return sqlca.commit(); };
    auto *loader = new w_currates(sqlca, &host, std::move(job));
    // The window deletes itself once closed, so it is made with new and has no owner in the test.
    // After the wait, only the QPointer in messages may be asked about it.
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    // The bar's values are copied as they change, because by the time they are compared the window
    // may be gone.
    connect(loader->progressBar(), &QProgressBar::valueChanged, loader, [&](int value) {
        if (value == 2) {
            progressMaximum = loader->progressBar()->maximum();
            progressValue = value;
        }
    });

    loader->show();
    QVERIFY(loader->isModal());
    // The first step runs as the window opens; the others follow it, posted.
    QCOMPARE(host.statusTexts, QStringList{stepTexts.first()});
    // Right after show only the first text is out and no chunk has run, so the window can paint
    // before the work begins.
    QCOMPARE(steps.chunks, 0);
    QTRY_COMPARE(messages.shown.size(), 1);

    QCOMPARE(statusAtBegin, stepTexts.mid(0, 2));
    // Two answers of More and one of Loaded make three chunks, followed by a single commit.
    QCOMPARE(steps.chunks, 3);
    QCOMPARE(steps.commits, 1);
    QCOMPARE(steps.cancels, 0);
    QCOMPARE(progressMaximum, 3);
    QCOMPARE(progressValue, 2);
    QCOMPARE(host.statusTexts, stepTexts + QStringList({"Done", "Ready"}));
    QVERIFY(!host.loadNewRates().isEnabled());
    // The calendar reads the new years.
    QCOMPARE(gl_min_db_year, std::optional<std::int16_t>(1998));
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>(2000));

    const Messages::Message &told = messages.shown.first();
    QCOMPARE(told.title, QStringLiteral("Updated Rates"));
    QCOMPARE(told.text, QStringLiteral("Rates in the database have been successfully updated"));
    QCOMPARE(told.icon, Messages::Icon::Information);
    QCOMPARE(told.buttons, Messages::Buttons::Ok);
    // One entry, false: the single message came up when the loader was no longer on screen.
    QCOMPARE(messages.loaderShown, QList<bool>{false});
    QTRY_VERIFY(messages.loader.isNull());
}

void RateLoaderTest::eventsRunBetweenChunks()
{
    LoaderMessages messages;
    FakeHost host;
    auto job = std::make_unique<ScriptedJob>();
    const std::shared_ptr<ScriptedJob::Script> script = job->script;
    ScriptedJob::Script &steps = *script;
    // Each chunk posts an event, as a paint or a click would come in; each
    // chunk takes longer than a chunk may last, so every call is one chunk.
    int posted = 0;
    // Raised only by the timers, which fire when control is back in the event loop, so it tells
    // whether the loop ran between two chunks.
    int handled = 0;
    QList<int> handledBeforeChunk;
    steps.onChunk = [&](int chunk) {
        handledBeforeChunk << handled;
        // Sleeps past the window's limit for one chunk, so the window must return to the event
        // loop after this call rather than ask for more records at once.
        QThread::msleep(w_currates::chunkMilliseconds + 10);
        ++posted;
        QTimer::singleShot(0, [&handled] { ++handled; });
        return chunk < 4 ? RateLoadJob::Step::More : RateLoadJob::Step::Loaded;
    };
    auto *loader = new w_currates(m_db->connection(), &host, std::move(job));
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    loader->show();
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(posted, 4);
    // The first chunk finds 0 events handled, the second 1, and so on. If two chunks ran without
    // the loop between them, a number would repeat.
    QCOMPARE(handledBeforeChunk, (QList<int>{0, 1, 2, 3}));
    QCOMPARE(steps.commits, 1);
}

void RateLoaderTest::cancelTakesTheLoadBack()
{
    LoaderMessages messages;
    FakeHost host;
    auto job = std::make_unique<ScriptedJob>();
    const std::shared_ptr<ScriptedJob::Script> script = job->script;
    ScriptedJob::Script &steps = *script;
    steps.failure = QStringLiteral("The rates were not updated: the load was cancelled.");
    // Captured by reference and filled in below, before show. No chunk runs earlier than that, so
    // the hook never sees the null.
    w_currates *loader = nullptr;
    steps.onChunk = [&](int chunk) {
        // The operator presses Cancel while the second chunk runs.
        if (chunk == 2)
            QTest::mouseClick(loader->cancelButton(), Qt::LeftButton);
        return RateLoadJob::Step::More;
    };
    loader = new w_currates(m_db->connection(), &host, std::move(job));
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    loader->show();
    QVERIFY(loader->cancelButton()->isEnabled());
    QTRY_COMPARE(messages.shown.size(), 1);
    // The second chunk still answers More, yet no third follows: the click is honoured once the
    // running chunk has returned. The load is then taken back exactly once and never committed.
    QCOMPARE(steps.chunks, 2);
    QCOMPARE(steps.cancels, 1);
    QCOMPARE(steps.commits, 0);
    QCOMPARE(host.statusTexts.last(), QStringLiteral("Ready"));
    // The command stays for a load that runs to its end.
    QVERIFY(host.loadNewRates().isEnabled());
    // The text is the job's own, but the icon is Information: a cancelled load is not reported as
    // an error, unlike the failures in loadThatFailed, which carry a stop sign.
    QCOMPARE(messages.shown.first().text, steps.failure);
    QCOMPARE(messages.shown.first().icon, Messages::Icon::Information);
    QTRY_VERIFY(messages.loader.isNull());
}

void RateLoaderTest::calendarUnreadableAfterTheLoad()
{
    Connection &sqlca = m_db->connection();
    LoaderMessages messages;
    FakeHost host;
    auto job = std::make_unique<ScriptedJob>();
    // The file held a year no calendar has.
    job->script->onCommit = [&] {
        return execOn(sqlca, QStringLiteral("INSERT INTO current_nisilage_rate (state_code, county_code, year, "
                                            "type_code, practice_code, coverage, r_span, low_aph, high_aph, rate) "
                                            "VALUES ")
                                 + rateRow(67560))
               && sqlca.commit();
    };
    auto *loader = new w_currates(sqlca, &host, std::move(job));
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    loader->show();
    // Two messages in this order: the load itself succeeded and says so, then the calendar reports
    // the year it can't use.
    QTRY_COMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.at(0).title, QStringLiteral("Updated Rates"));
    QCOMPARE(messages.shown.at(1).icon, Messages::Icon::StopSign);
    QVERIFY2(messages.shown.at(1).text.contains(QLatin1String("67560")), qPrintable(messages.shown.at(1).text));
    // The largest year is left empty rather than at the 1999 that init had read.
    QCOMPARE(gl_max_db_year, std::optional<std::int16_t>());
}

void RateLoaderTest::loadAsksAboutOtherWindowsWrites()
{
    Connection &sqlca = m_db->connection();
    // A worksheet wrote its producer on leaving the header, not yet saved.
    QWidget worksheet;
    worksheet.setWindowTitle(QStringLiteral("Lars Kvale"));
    DataViewBuffer header(Definitions::d_producer_info());
    header.settransobject(sqlca);
    // The owner is how the question can name the worksheet: its window title is looked for in the
    // message text.
    header.setOwner(&worksheet);
    const long row = header.insertrow(0);
    for (const char *column : {"ssn_taxid", "state_code", "county_code"})
        QVERIFY(header.setitem(row, column, QStringLiteral("1")));
    // Writes the row without committing it, so the connection has work pending when the loader
    // opens.
    QCOMPARE(header.update(), 1);

    // No comes first on purpose: it must leave the worksheet's write pending for the second pass.
    // Answering Yes first would commit it, and there would be nothing left to ask about.
    for (const int answer : {2, 1}) {
        LoaderMessages messages;
        messages.answers = {answer};
        FakeHost host;
        int calls = 0;
        auto job = std::make_unique<ScriptedJob>();
        job->script->onBegin = [&] {
            ++calls;
            return true;
        };
        // Commits the shared connection, and with it the worksheet's write.
        job->script->onCommit = [&] { return sqlca.commit(); };
        auto *loader = new w_currates(sqlca, &host, std::move(job));
        loader->setAttribute(Qt::WA_DeleteOnClose);
        messages.loader = loader;
        loader->show();
        QTRY_VERIFY(messages.loader.isNull());
        // A load that ran tells its outcome once its window has gone: wait for
        // it, or it would land in the next test's messages.
        QTRY_COMPARE(messages.shown.size(), answer == 1 ? 2 : 1);
        QCOMPARE(messages.shown.first().title, QStringLiteral("Unsaved Changes in Other Windows"));
        QVERIFY2(messages.shown.first().text.contains("Lars Kvale"), qPrintable(messages.shown.first().text));
        // No: nothing was loaded or committed; Yes: the load commits both.
        if (answer == 1)
            QCOMPARE(messages.shown.last().title, QStringLiteral("Updated Rates"));
        // A refused question stops the chain before begin, so calls stays 0; after a Yes it is 1.
        QCOMPARE(calls, answer == 1 ? 1 : 0);
        // Still pending after No, and gone after Yes, as the header buffer learns of a commit made
        // on its connection.
        QCOMPARE(header.hasUncommittedWrites(), answer != 1);
    }
}

void RateLoaderTest::loadThatFailed_data()
{
    QTest::addColumn<QString>("failingStep");
    QTest::newRow("opening the file") << "begin";
    QTest::newRow("a record") << "chunk";
    QTest::newRow("the commit") << "commit";
}

void RateLoaderTest::loadThatFailed()
{
    QFETCH(QString, failingStep);
    LoaderMessages messages;
    FakeHost host;
    const QString why = QStringLiteral("The rates were not updated: currates.dbf, record 3, field RATE: "
                                       "\"x\" is no number. The rate table was left as it was.");
    auto job = std::make_unique<ScriptedJob>();
    const std::shared_ptr<ScriptedJob::Script> script = job->script;
    ScriptedJob::Script &steps = *script;
    steps.failure = why;
    // One hook is replaced per row and the others keep succeeding, so the load gets exactly as far
    // as the named step. For "chunk" the first call answers More and the second fails.
    if (failingStep == QLatin1String("begin"))
        steps.onBegin = [] { return false; };
    else if (failingStep == QLatin1String("chunk"))
        steps.onChunk = [](int chunk) { return chunk < 2 ? RateLoadJob::Step::More : RateLoadJob::Step::Failed; };
    else
        steps.onCommit = [] { return false; };
    auto *loader = new w_currates(m_db->connection(), &host, std::move(job));
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    // init had set this to 1997. Cleared here, it would be filled again by a fresh reading of the
    // calendar, so finding it still empty shows that none took place.
    gl_min_db_year.reset();

    loader->show();
    QTRY_COMPARE(messages.shown.size(), 1);
    // A failure while beginning or loading must never reach the commit; only the row whose commit
    // itself fails counts one.
    QCOMPARE(steps.commits, failingStep == QLatin1String("commit") ? 1 : 0);
    QCOMPARE(host.statusTexts.last(), QStringLiteral("Ready"));
    QVERIFY(!host.statusTexts.contains(QStringLiteral("Done")));
    // The command stays for another try once the file is mended.
    QVERIFY(host.loadNewRates().isEnabled());
    // Nothing changed, so the calendar is not read again.
    QVERIFY(!gl_min_db_year.has_value());
    const Messages::Message &told = messages.shown.first();
    QCOMPARE(told.text, why);
    QCOMPARE(told.icon, Messages::Icon::StopSign);
    QVERIFY(told.title != QLatin1String("Updated Rates"));
    QCOMPARE(messages.loaderShown, QList<bool>{false});
    QTRY_VERIFY(messages.loader.isNull());
}

QTEST_MAIN(RateLoaderTest)
#include "tst_RateLoader.moc"
