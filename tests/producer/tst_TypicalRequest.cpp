// The typical request of an office clerk, offscreen with the operator's
// clicks and keys: select the producer, open the worksheet, see it rated,
// edit the header and a crop year, recalculate and save.
#include "Connection.h"
#include "FakeSheetHost.h"
#include "ProducerFixture.h"
#include "ProducerWindows.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "w_producer_farm_info.h"
#include "w_select_producer.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace ProducerFixture;
using namespace WorksheetDriver;

class TypicalRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerProducerWindows(); }
    void selectOpenRecalculateEditSave_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void selectOpenRecalculateEditSave();
};

void TypicalRequestTest::selectOpenRecalculateEditSave()
{
    QFETCH(QString, backend);
    TestDatabase db(backend);
    if (!db.isReady())
        return;
    QVERIFY(addReference(db));
    QVERIFY(addProducer(db, "222334444", "017", RatingFixture::ratedYears(), "John", "Smith", "Doe Farms"));
    QVERIFY(addProducer(db, "111223333", ratedCounty, RatingFixture::ratedYears(), "Jane", "Doe"));
    QVERIFY(ready(db));
    RecordingMessages messages;
    FakeSheetHost host(db.connection());

    // Producer > Select Producer, a click on Jane Doe, Selection > Retrieve.
    auto *selection = static_cast<w_select_producer *>(host.openSheet("w_select_producer", 4));
    QTest::keyClicks(selection->filterLine(), "jane");
    QCOMPARE(selection->list().rowcount(), 1L);
    QTest::mouseClick(selection->control()->rowArea(), Qt::LeftButton, {},
                      selection->control()->fieldRect(1, "last_name").center());
    QVERIFY(selection->post("ue_retrieve"));
    QTRY_COMPARE(host.sheets.size(), 2);
    auto *sheet = qobject_cast<w_producer_farm_info *>(host.sheets.last());
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Jane Doe"));

    // The first recalculation rates her.
    QTRY_VERIFY(printItemsEnabled(*sheet));
    QVERIFY(sheet->history().text("suggested_rate").startsWith("1999  Rate @ 75% Coverage level = "));
    QCOMPARE(sheet->history().text("aph_t"), QStringLiteral("121"));

    // A new address in the header, a lower yield in 1999, Recalculate.
    typeInHeader(*sheet, "address", "12 Prairie Road");
    typeInGrid(*sheet, 10, "yield", "90");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(sheet->history().getitemstring(10, "yield"), QStringLiteral("90.00"));
    QVERIFY(sheet->post("ue_recalc"));
    // The ten yields now average 115.1 bushels.
    QTRY_COMPARE(sheet->history().text("aph_t"), QStringLiteral("115"));
    QVERIFY(sheet->history().text("suggested_rate").startsWith("1999  Rate @ 75% Coverage level = "));
    QVERIFY(printItemsEnabled(*sheet));

    // Save: both views, one commit.
    QVERIFY(sheet->post("ue_save"));
    QTRY_VERIFY(!sheet->hasUnsavedChanges());
    QVERIFY2(messages.shown.isEmpty(), messages.shown.isEmpty() ? "" : qPrintable(messages.shown.first().text));
    Connection observer;
    db.configure(observer);
    QCOMPARE(observer.connect(), 0);
    QCOMPARE(count(observer, "producer_info WHERE ssn_taxid = '111223333' AND address = '12 Prairie Road'"), 1L);
    QCOMPARE(count(observer, "farm_info WHERE ssn_taxid = '111223333' AND year = 1999 AND yield = 90"), 1L);
    QCOMPARE(count(observer, "farm_info WHERE ssn_taxid = '222334444' AND year = 1999 AND yield = 150"), 1L);
}

QTEST_MAIN(TypicalRequestTest)
#include "tst_TypicalRequest.moc"
