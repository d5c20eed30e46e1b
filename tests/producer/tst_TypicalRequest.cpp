// The typical request of an office clerk, offscreen with the operator's
// clicks and keys: select the producer, open the worksheet, see it rated,
// edit the header and a crop year, recalculate and save.
#include "data/Connection.h"
#include "FakeSheetHost.h"
#include "ProducerFixture.h"
#include "producer/ProducerWindows.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "producer/WorksheetPrinting.h"
#include "producer/w_producer_farm_info.h"
#include "producer/w_select_producer.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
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
    void keyboardAlone();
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

namespace {

// What a screen reader asks has the focus: the focused widget's focused
// child, down to the field or cell.
QString reportedFocus()
{
    QAccessibleInterface *focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    while (focused && focused->focusChild() && focused->focusChild() != focused)
        focused = focused->focusChild();
    return focused ? focused->text(QAccessible::Name) : QString();
}

bool within(const QWidget *widget, const QWidget *area)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == area)
            return true;
    }
    return false;
}

void press(int key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

} // namespace

// The same request without the mouse: every step reached by the keyboard,
// the focus where the screen reader says it is.
void TypicalRequestTest::keyboardAlone()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady() && addReference(db));
    QVERIFY(addProducer(db, "222334444", "017", RatingFixture::ratedYears(), "John", "Smith", "Doe Farms"));
    QVERIFY(addProducer(db, "111223333", ratedCounty, RatingFixture::ratedYears(), "Jane", "Doe"));
    QVERIFY(ready(db));
    RecordingMessages messages;
    FakeSheetHost host(db.connection());

    auto *selection = static_cast<w_select_producer *>(host.openSheet("w_select_producer", 4));
    selection->setFocus();
    // Find has an access letter of its own: Alt+F is the File menu's.
    auto *findLabel = selection->findChild<QLabel *>();
    QVERIFY(findLabel && findLabel->buddy() == selection->filterLine());
    QCOMPARE(QKeySequence::mnemonic(findLabel->text()), QKeySequence(Qt::ALT | Qt::Key_I));
    press(Qt::Key_I, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), selection->filterLine());
    QTest::keyClicks(QApplication::focusWidget(), "doe");
    QCOMPARE(selection->list().rowcount(), 2L); // Jane Doe and John Smith of Doe Farms
    press(Qt::Key_Down);
    QVERIFY(within(QApplication::focusWidget(), selection->control()));
    QCOMPARE(reportedFocus(), QStringLiteral("John"));
    press(Qt::Key_Down);
    QCOMPARE(selection->list().getrow(), 2L);
    QCOMPARE(reportedFocus(), QStringLiteral("Jane"));
    press(Qt::Key_Return);
    QTRY_COMPARE(host.sheets.size(), 2);
    auto *sheet = qobject_cast<w_producer_farm_info *>(host.sheets.last());
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Jane Doe"));
    QTRY_VERIFY(printItemsEnabled(*sheet));

    // The keyboard is in the header's First Name, and so says the screen reader.
    QVERIFY(within(QApplication::focusWidget(), sheet->headerControl()));
    QCOMPARE(sheet->header().getcolumnname(), QStringLiteral("first_name"));
    QCOMPARE(reportedFocus(), QStringLiteral("First Name"));

    // Shift+Tab before the first field goes to the crop history; Ctrl+End to
    // its last cell, the yield of 1999.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), sheet->historyControl()->tableView());
    press(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(sheet->history().getrow(), 10L);
    QCOMPARE(sheet->history().getcolumnname(), QStringLiteral("yield"));
    QCOMPARE(reportedFocus(), QStringLiteral("150.00"));
    typeIntoFocus("90");
    press(Qt::Key_Return);
    QCOMPARE(sheet->history().getitemstring(10, "yield"), QStringLiteral("90.00"));
    // Tab past the last cell returns to the header's first field, Shift+Tab
    // from there to the crop history again.
    press(Qt::Key_Tab);
    QVERIFY(within(QApplication::focusWidget(), sheet->headerControl()));
    QCOMPARE(sheet->header().getcolumnname(), QStringLiteral("first_name"));
    QCOMPARE(reportedFocus(), QStringLiteral("First Name"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), sheet->historyControl()->tableView());
    // Shift+Tab before the crop history's first cell goes to the header's last field.
    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(within(QApplication::focusWidget(), sheet->headerControl()));
    QCOMPARE(sheet->header().getcolumnname(), QStringLiteral("contract_number"));

    // Row > Insert: a year typed in with its figures, cell by cell.
    QVERIFY(sheet->post("ue_insertrow"));
    QTRY_COMPARE(sheet->history().rowcount(), 11L);
    QCOMPARE(QApplication::focusWidget(), sheet->historyControl()->tableView());
    QCOMPARE(sheet->history().getcolumnname(), QStringLiteral("year"));
    for (const char *entry : {"1989", "10000", "500", "0", "100"}) {
        typeIntoFocus(QLatin1String(entry));
        press(Qt::Key_Tab);
    }
    typeIntoFocus("120");
    press(Qt::Key_Return);
    QCOMPARE(sheet->history().getitemstring(11, "year"), QStringLiteral("1989"));
    QCOMPARE(sheet->history().getitemstring(11, "yield"), QStringLiteral("120.00"));

    // Recalculate, Save, print to PDF, Close: the sheet menu's commands.
    QCOMPARE(sheet->history().text("aph_t"), QStringLiteral("121"));
    QVERIFY(sheet->post("ue_recalc"));
    // The lower yield and the added year move the APH.
    QTRY_VERIFY(sheet->history().text("aph_t") != QLatin1String("121"));
    QVERIFY(sheet->history().text("suggested_rate").startsWith("1999  Rate @ 75% Coverage level = "));
    QVERIFY(printItemsEnabled(*sheet));
    QVERIFY(sheet->post("ue_save"));
    QTRY_VERIFY(!sheet->hasUnsavedChanges());
    QCOMPARE(count(db.connection(), "farm_info WHERE ssn_taxid = '111223333' AND year = 1989"), 1L);
    // The worksheet's own printing, its file dialog answered here.
    auto *printing = sheet->findChild<WorksheetPrinting *>();
    QVERIFY(printing);
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("worksheet.pdf"));
    printing->setFileChooser([&](QWidget *, const QString &) { return pdf; });
    QVERIFY(sheet->post("ue_pdfprint"));
    QTRY_VERIFY(QFile::exists(pdf));
    messages.answers = {2}; // No: nothing left to save
    const QPointer<w_producer_farm_info> closing(sheet);
    QVERIFY(sheet->post("ue_close"));
    QTRY_VERIFY(!closing);
    QVERIFY2(messages.shown.size() == 1 && messages.shown.first().title == QLatin1String("Save"),
             messages.shown.isEmpty() ? "" : qPrintable(messages.shown.first().text));
}

QTEST_MAIN(TypicalRequestTest)
#include "tst_TypicalRequest.moc"
