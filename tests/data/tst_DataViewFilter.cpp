// Filtering a buffer: the rows in sight, the order they come back in, and
// that rows out of sight are still written.
#include "data/DataViewBuffer.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

class DataViewFilterTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsOrderAcrossFilters();
    // Qt Test calls this before the test of the same name, then runs that test once for each row
    // added here, so each backend gets its own pass.
    void rowsSetAsideAreStillWritten_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void rowsSetAsideAreStillWritten();
};

namespace {

QStringList lastNames(const DataViewBuffer &buffer)
{
    QStringList names;
    for (long row = 1; row <= buffer.rowcount(); ++row)
        names << buffer.getitemstring(row, "last_name");
    return names;
}

// The caller owns the returned buffer. insertrow(0) adds at the end and returns the new row's
// number, so the rows stand in the order of names.
DataViewBuffer *producersNamed(const QStringList &names)
{
    auto *buffer = new DataViewBuffer(Definitions::d_select_producer());
    for (const QString &name : names)
        buffer->setitem(buffer->insertrow(0), "last_name", name);
    return buffer;
}

} // namespace

void DataViewFilterTest::keepsOrderAcrossFilters()
{
    std::unique_ptr<DataViewBuffer> buffer(producersNamed({"Ames", "Baker", "Abel", "Cole", "Adams"}));
    const auto startsWith = [&](const QString &prefix) {
        return [&buffer, prefix](long row) { return buffer->getitemstring(row, "last_name").startsWith(prefix); };
    };

    // Ames, Abel and Adams match out of five, which leaves Baker and Cole set aside.
    QCOMPARE(buffer->filter(startsWith("A")), 3L);
    QCOMPARE(lastNames(*buffer), QStringList({"Ames", "Abel", "Adams"}));
    QCOMPARE(buffer->filteredcount(), 2L);
    QCOMPARE(buffer->getrow(), 1L);
    // A row out of sight is found by no search.
    QCOMPARE(buffer->find("last_name", "Baker", 1, buffer->rowcount()), 0L);

    // Each filter judges the whole set again, in the original order.
    QCOMPARE(buffer->filter(startsWith("C")), 1L);
    QCOMPARE(lastNames(*buffer), QStringList({"Cole"}));
    QCOMPARE(buffer->filter(startsWith("Z")), 0L);
    // With no row in sight there is no current row, and 0 says so.
    QCOMPARE(buffer->getrow(), 0L);
    QCOMPARE(buffer->filter({}), 5L);
    QCOMPARE(lastNames(*buffer), QStringList({"Ames", "Baker", "Abel", "Cole", "Adams"}));
    QCOMPARE(buffer->filteredcount(), 0L);

    // One row stays in sight and four are set aside. That clearing the filter then brings back
    // none shows that reset drops both groups.
    buffer->filter(startsWith("B"));
    buffer->reset();
    QCOMPARE(buffer->filter({}), 0L);
}

void DataViewFilterTest::rowsSetAsideAreStillWritten()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    // Both farm rows below repeat this producer's three key values.
    QVERIFY(db.exec("INSERT INTO producer_info (ssn_taxid, state_code, county_code) VALUES ('111', '46', '017')"));
    DataViewBuffer history(Definitions::d_farm_info());
    history.settransobject(db.connection());
    for (int year : {1998, 1999}) {
        const long row = history.insertrow(0);
        QVERIFY(history.setitem(row, "year", std::int32_t(year)));
        QVERIFY(history.setitem(row, "ssn_taxid", "111"));
        QVERIFY(history.setitem(row, "stat_code", "46"));
        QVERIFY(history.setitem(row, "county_code", "017"));
    }
    history.filter([&](long row) { return history.getitemstring(row, "year") == QLatin1String("1999"); });
    QCOMPARE(history.rowcount(), 1L);
    // Rows set aside count as modified too: one row is in sight, two wait to be written.
    QCOMPARE(history.modifiedcount(), 2L);

    RecordingMessages messages;
    // The 1 means success and is not a row count, since two rows are written.
    QCOMPARE(history.update(), 1);
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(!history.hasPendingChanges());
    QSqlQuery count(db.connection().database());
    // Counting in the table itself proves the storage independently of the buffer's own state.
    QVERIFY(count.exec("SELECT COUNT(*) FROM farm_info") && count.next());
    QCOMPARE(count.value(0).toInt(), 2);
    // With the filter cleared, row 1 is 1998 again, the row that was out of sight during the
    // update, so its status must have been reset as well.
    history.filter({});
    QCOMPARE(history.getitemstatus(1), DataViewBuffer::RowStatus::NotModified);
}

QTEST_GUILESS_MAIN(DataViewFilterTest)
#include "tst_DataViewFilter.moc"
