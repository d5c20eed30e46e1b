// The rate loader window over a load of the test's own: its chained steps,
// what the status line and the operator are told, the frame's Load New Rates
// and the crop-year calendar afterwards.
#include "Connection.h"
#include "DataViewBuffer.h"
#include "Definitions.h"
#include "FakeHost.h"
#include "Globals.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "w_currates.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

class RateLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windowAsDesigned();
    void loadThatSucceeded();
    void loadThatFailed();
    void calendarUnreadableAfterTheLoad();
    void loadAsksAboutOtherWindowsWrites();

private:
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

const QStringList stepTexts = {"Please wait Retrieving Data...", "Please wait, deleting old Data...",
                               "Please wait, importing new Data..."};

// Records, with every message, whether the loader window was still on screen.
class LoaderMessages : public RecordingMessages
{
public:
    int present(const Messages::Message &message) override
    {
        loaderShown << (loader && loader->isVisible());
        return RecordingMessages::present(message);
    }

    QPointer<QWidget> loader;
    QList<bool> loaderShown;
};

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

QString rateRow(int year)
{
    return QStringLiteral("('46', '017', %1, '016', '003', 0.75, 'A', 0, 999.999, 0.082)").arg(year);
}

// What the load found when it ran.
struct LoadCall
{
    int count = 0;
    QStringList statusTexts;
    int progressMaximum = -1;
    int progressValue = -1;
};

} // namespace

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
    w_currates loader(m_db->connection(), &host, [](const RateLoadProgress &) { return RateLoadOutcome(); });
    QVERIFY(loader.isWindow());
    QCOMPARE(loader.objectName(), QStringLiteral("w_currates"));
    QCOMPARE(loader.windowTitle(), QStringLiteral("Updateing Rates"));
    QCOMPARE(loader.currentRatesText()->text(), QStringLiteral("Please Wait While rates are being updated....."));
    QCOMPARE(loader.currentRatesText()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(loader.currentRatesText()->font().pointSize(), 14);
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
    LoadCall call;
    auto *loader = new w_currates(sqlca, &host, [&](const RateLoadProgress &progress) {
        ++call.count;
        call.statusTexts = host.statusTexts;
        progress(0, 3);
        progress(2, 3);
        // The oldest year out, the file's year in, committed.
        const bool loaded = execOn(sqlca, QStringLiteral("DELETE FROM current_nisilage_rate WHERE year = 1997"))
                            && execOn(sqlca, QStringLiteral("INSERT INTO current_nisilage_rate (state_code, "
                                                            "county_code, year, type_code, practice_code, coverage, "
                                                            "r_span, low_aph, high_aph, rate) VALUES ")
                                                 + rateRow(2000))
                            && sqlca.commit();
        progress(3, 3);
        return RateLoadOutcome{loaded, QString()};
    });
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    connect(loader->progressBar(), &QProgressBar::valueChanged, loader, [&](int value) {
        if (value == 2) {
            call.progressMaximum = loader->progressBar()->maximum();
            call.progressValue = value;
        }
    });

    loader->show();
    // The first step runs as the window opens; the others follow it, posted.
    QCOMPARE(host.statusTexts, QStringList{stepTexts.first()});
    QCOMPARE(call.count, 0);
    QTRY_COMPARE(messages.shown.size(), 1);

    QCOMPARE(call.count, 1);
    QCOMPARE(call.statusTexts, stepTexts);
    QCOMPARE(call.progressMaximum, 3);
    QCOMPARE(call.progressValue, 2);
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
    QCOMPARE(messages.loaderShown, QList<bool>{false});
    QTRY_VERIFY(messages.loader.isNull());
}

void RateLoaderTest::calendarUnreadableAfterTheLoad()
{
    Connection &sqlca = m_db->connection();
    LoaderMessages messages;
    FakeHost host;
    // The file held a year no calendar has.
    auto *loader = new w_currates(sqlca, &host, [&](const RateLoadProgress &) {
        const bool loaded = execOn(sqlca, QStringLiteral("INSERT INTO current_nisilage_rate (state_code, "
                                                         "county_code, year, type_code, practice_code, coverage, "
                                                         "r_span, low_aph, high_aph, rate) VALUES ")
                                              + rateRow(67560))
                            && sqlca.commit();
        return RateLoadOutcome{loaded, QString()};
    });
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    loader->show();
    QTRY_COMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.at(0).title, QStringLiteral("Updated Rates"));
    QCOMPARE(messages.shown.at(1).icon, Messages::Icon::StopSign);
    QVERIFY2(messages.shown.at(1).text.contains(QLatin1String("67560")), qPrintable(messages.shown.at(1).text));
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
    header.setOwner(&worksheet);
    const long row = header.insertrow(0);
    for (const char *column : {"ssn_taxid", "state_code", "county_code"})
        QVERIFY(header.setitem(row, column, QStringLiteral("1")));
    QCOMPARE(header.update(), 1);

    for (const int answer : {2, 1}) {
        LoaderMessages messages;
        messages.answers = {answer};
        FakeHost host;
        int calls = 0;
        auto *loader = new w_currates(sqlca, &host, [&](const RateLoadProgress &) {
            ++calls;
            return RateLoadOutcome{sqlca.commit(), QString()};
        });
        loader->setAttribute(Qt::WA_DeleteOnClose);
        messages.loader = loader;
        loader->show();
        QTRY_VERIFY(messages.loader.isNull());
        QVERIFY(!messages.shown.isEmpty());
        QCOMPARE(messages.shown.first().title, QStringLiteral("Unsaved Changes in Other Windows"));
        QVERIFY2(messages.shown.first().text.contains("Lars Kvale"), qPrintable(messages.shown.first().text));
        // No: nothing was loaded or committed; Yes: the load commits both.
        QCOMPARE(calls, answer == 1 ? 1 : 0);
        QCOMPARE(header.hasUncommittedWrites(), answer != 1);
    }
}

void RateLoaderTest::loadThatFailed()
{
    LoaderMessages messages;
    FakeHost host;
    int calls = 0;
    const QString why = QStringLiteral("The rates were not updated: currates.dbf, record 3, field RATE: "
                                       "\"x\" is no number. The rate table was left as it was.");
    auto *loader = new w_currates(m_db->connection(), &host, [&](const RateLoadProgress &) {
        ++calls;
        return RateLoadOutcome{false, why};
    });
    loader->setAttribute(Qt::WA_DeleteOnClose);
    messages.loader = loader;
    gl_min_db_year.reset();

    loader->show();
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(calls, 1);
    QCOMPARE(host.statusTexts, stepTexts + QStringList{"Ready"});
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
