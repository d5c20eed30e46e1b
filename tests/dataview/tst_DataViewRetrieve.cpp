/*
 * Runs retrievals against a test database while a grid or form is already showing the buffer, and
 * checks that rows, current row, selection and open editor follow the new result. Data goes from
 * SQL inserts through the connection into the DataViewBuffer and from there to the widget. A test
 * connects the buffer with settransobject before it retrieves, and RecordingMessages collects any
 * message shown on the way, which must stay empty.
 */
#include "data/Connection.h"
#include "DataViewDriver.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

using Presentation = DataViewDriver::Presentation;

// The widgets over buffers that a retrieval fills and refills, on both
// database engines.
class DataViewRetrieveTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by the suffix _data. Both tests share addRows, so each runs
    // for every combination of backend and presentation.
    void retrieveReplacesShownRows_data() { addRows(); }
    void retrieveReplacesShownRows();
    void retrieveDropsOpenEntry_data() { addRows(); }
    void retrieveDropsOpenEntry();

private:
    static void addRows();
};

namespace {

// The placeholders follow the column order, not the parameter order: %1 is the first name and %2
// the tax id.
bool addProducer(TestDatabase &db, const QString &ssn, const QString &firstName)
{
    return db.exec(QStringLiteral("INSERT INTO producer_info (first_name, ssn_taxid, state_code, county_code, "
                                  "county_name, state_abbrev) VALUES ('%1', '%2', '46', '099', 'Minnehaha', 'SD')")
                       .arg(firstName, ssn));
}

} // namespace

void DataViewRetrieveTest::addRows()
{
    // The backend column has to be added first, because the rows below stream the backend before
    // the presentation.
    TestDatabase::addBackendColumn();
    QTest::addColumn<Presentation>("presentation");
    for (const QString &backend : TestDatabase::backends()) {
        QTest::addRow("%s, grid", qPrintable(backend)) << backend << Presentation::Grid;
        QTest::addRow("%s, form", qPrintable(backend)) << backend << Presentation::Form;
    }
}

void DataViewRetrieveTest::retrieveReplacesShownRows()
{
    QFETCH(QString, backend);
    QFETCH(Presentation, presentation);
    RecordingMessages messages;
    TestDatabase db(backend);
    QVERIFY(db.isReady());
    QVERIFY(db.exec("INSERT INTO st_cnty (state_code, state_name, county_code, county_name) "
                    "VALUES ('46', 'South Dakota', '099', 'Minnehaha')"));
    QVERIFY(addProducer(db, "500000001", "Ada"));
    QVERIFY(addProducer(db, "500000002", "Bert"));
    QVERIFY(addProducer(db, "500000003", "Cleo"));
    DataViewBuffer list(Definitions::d_select_producer());
    list.settransobject(db.connection());
    DataViewDriver driver(list, presentation, QSize(1000, 600));
    QVERIFY(driver.ready);
    // fieldRect returns an empty rectangle for a row that is not there, which the test uses
    // throughout to tell how many rows are shown.
    QVERIFY(driver.widget->fieldRect(1, "first_name").isEmpty());

    QCOMPARE(list.retrieve(), 3L);
    QCOMPARE(list.getrow(), 1L);
    QVERIFY(!driver.widget->fieldRect(3, "first_name").isEmpty());
    QVERIFY(driver.widget->fieldRect(4, "first_name").isEmpty());
    // Looks the row up by tax id instead of assuming an order for the retrieved rows.
    const long bert = list.find("ssn_taxid", QStringLiteral("500000002"), 1, 3);
    QVERIFY(bert > 0);
    driver.click(bert, "first_name");
    // Clicked row, current row and selection now all point at the producer about to be deleted, so
    // the next retrieval has each of them to reset.
    list.selectrow(bert, true);
    QCOMPARE(list.getclickedrow(), bert);
    QCOMPARE(list.getrow(), bert);

    // A producer deleted behind the list is gone after the next retrieval.
    QVERIFY(db.exec("DELETE FROM producer_info WHERE ssn_taxid = '500000002'"));
    // Two, not five: a retrieval replaces the rows instead of adding to them.
    QCOMPARE(list.retrieve(), 2L);
    QVERIFY(driver.widget->fieldRect(3, "first_name").isEmpty());
    // 0 stands for no clicked row, and likewise for no match in the find below.
    QCOMPARE(list.getclickedrow(), 0L);
    QVERIFY(!list.isSelected(1) && !list.isSelected(2));
    QCOMPARE(list.find("ssn_taxid", QStringLiteral("500000002"), 1, 2), 0L);
    // The keyboard works on the new rows.
    driver.widget->setFocus();
    // Ending on row 2 after one step down shows that the retrieval had put the current row back to
    // 1.
    driver.press(Qt::Key_Down);
    QCOMPARE(list.getrow(), 2L);
    QVERIFY(!driver.paintedRows().isNull());
    QVERIFY(messages.shown.isEmpty());
}

void DataViewRetrieveTest::retrieveDropsOpenEntry()
{
    QFETCH(QString, backend);
    QFETCH(Presentation, presentation);
    RecordingMessages messages;
    TestDatabase db(backend);
    QVERIFY(db.isReady());
    for (int year : {1997, 1998})
        QVERIFY(db.exec(QStringLiteral("INSERT INTO farm_info (year, ssn_taxid, stat_code, county_code, crop_code, "
                                       "liability) VALUES (%1, '500000001', '46', '099', '041', 100)")
                            .arg(year)));
    DataViewBuffer history(Definitions::d_farm_info());
    history.settransobject(db.connection());
    // The retrieval arguments by position: tax id, state code, county code. Both years share them,
    // hence two rows.
    const QStringList key = {"500000001", "46", "099"};
    QCOMPARE(history.retrieve(key), 2L);
    DataViewDriver driver(history, presentation, QSize(1000, 600));
    QVERIFY(driver.ready);

    driver.click(2, "liability");
    // No Tab or Return follows, so the entry is still open in the editor when the retrieval
    // replaces the rows.
    driver.type("999");
    QCOMPARE(history.retrieve(key), 2L);
    QVERIFY(!driver.widget->activeEditor());
    // The typed 999 must neither reach the buffer nor mark a row as modified.
    QCOMPARE(history.modifiedcount(), 0L);
    QCOMPARE(history.getitemdecimal(2, "liability"), Decimal(100));

    // The same field takes a new entry after the refill, and this time Return commits it.
    driver.click(2, "liability");
    driver.type("250");
    driver.press(Qt::Key_Return);
    QCOMPARE(history.getitemdecimal(2, "liability"), Decimal(250));
    QCOMPARE(history.modifiedcount(), 1L);
    QVERIFY(messages.shown.isEmpty());
}

QTEST_MAIN(DataViewRetrieveTest)
#include "tst_DataViewRetrieve.moc"
