// A run over many producers rates every one of them against one snapshot of
// the tables: county rates that another desk changes and commits during the
// run are not seen by the counties the run looks up after the commit.
#include "RatingFixture.h"
#include "TestDatabase.h"
#include "core/Clock.h"
#include "data/Globals.h"
#include "rating/ProducerBatch.h"

#include <QSqlQuery>
#include <QTest>

class ProducerBatchTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setToday(QDate(1999, 2, 1)); }
    void cleanup() { Clock::setToday({}); }
    void oneSnapshotForTheWholeRun_data();
    void oneSnapshotForTheWholeRun();
};

void ProducerBatchTest::oneSnapshotForTheWholeRun_data()
{
    TestDatabase::addBackendColumn();
    QTest::addColumn<bool>("recorded");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::addRow("%s", qPrintable(backend)) << backend << false;
        // A recorded run (rate --explain) asks for the matched rows as well.
        QTest::addRow("%s, recorded", qPrintable(backend)) << backend << true;
    }
}

void ProducerBatchTest::oneSnapshotForTheWholeRun()
{
    QFETCH(QString, backend);
    QFETCH(bool, recorded);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // As the program makes its SQLite files: another desk can commit while the run reads.
    QVERIFY(db.connection().useWriteAheadLog());
    // Producers in key order: the first in county 017, the second in 019.
    for (const QString &county : {QStringLiteral("017"), QStringLiteral("019")}) {
        QVERIFY(RatingFixture::addCounty(db, county));
        QVERIFY(RatingFixture::addProducer(db, county == QLatin1String("017") ? QStringLiteral("111")
                                                                               : QStringLiteral("222"),
                                           county, RatingFixture::ratedYears()));
    }
    QVERIFY(db.connection().commit());
    QVERIFY(f_yr_calcs(db.connection()));

    Connection other;
    db.configure(other);
    QCOMPARE(other.connect(), 0);
    QStringList statuses;
    QStringList rates;
    ProducerBatch batch(db.connection());
    batch.setRecording(recorded);
    const ProducerBatch::Outcome outcome = batch.run(std::nullopt, [&](const ProducerBatch::Rating &rating) {
        statuses << rating.key.county_code + QLatin1Char(' ') + rating.status;
        rates << (rating.chain ? rating.chain->id_max_increase.toString() : QString());
        if (statuses.size() == 1) {
            // Another desk takes the second county's rates away meanwhile.
            for (const char *table : {"current_nisilage_rate", "tuvary_92", "t_yield"}) {
                if (!other.beginWrite() || !QSqlQuery(other.database()).exec(
                        QStringLiteral("DELETE FROM %1 WHERE county_code = '019'").arg(QLatin1String(table))))
                    return false;
            }
            return other.commit();
        }
        return true;
    });
    QVERIFY2(outcome == ProducerBatch::Outcome::Done, qPrintable(batch.error()));
    QCOMPARE(statuses, (QStringList{"017 rated", "019 rated"}));
    QCOMPARE(rates, (QStringList{"0.0738", "0.0738"}));
}

QTEST_GUILESS_MAIN(ProducerBatchTest)
#include "tst_ProducerBatch.moc"
