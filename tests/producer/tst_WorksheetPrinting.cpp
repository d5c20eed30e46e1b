// A worksheet's print commands carried out: without a default printer the
// operator is offered a PDF file, and the file holds the printout.
#include "FakeSheetHost.h"
#include "PdfText.h"
#include "ProducerFixture.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "producer/WorksheetPrinting.h"
#include "producer/w_producer_farm_info.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ProducerFixture;
using namespace WorksheetDriver;

// Each slot builds its own in-memory set of parts: a sqlite database, a host and a recorder for
// messages. Nothing carries over between slots, so they can run in any order.
class WorksheetPrintingTest : public QObject
{
    Q_OBJECT

private slots:
    void noDefaultPrinterOffersPdf_data();
    void noDefaultPrinterOffersPdf();
    void pdfCommandWritesTheChosenFile();
    void printRightAfterAHeaderEditShowsIt();
};

namespace {

// The number is both the key the worksheet is opened by and the text the suggested file name has
// to contain.
const QString ssn = QStringLiteral("111223333");

} // namespace

void WorksheetPrintingTest::noDefaultPrinterOffersPdf_data()
{
    QTest::addColumn<int>("answer"); // 1 Yes, 2 No
    QTest::addColumn<bool>("written");
    QTest::newRow("yes saves a PDF") << 1 << true;
    QTest::newRow("no prints nothing") << 2 << false;
}

void WorksheetPrintingTest::noDefaultPrinterOffersPdf()
{
    QFETCH(int, answer);
    QFETCH(bool, written);
    // The rows differ only in the operator's answer, so one database engine is enough here.
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady() && addReference(db) && addProducer(db, ssn, ratedCounty, RatingFixture::ratedYears(), "Jane", "Doe")
            && ready(db));
    FakeSheetHost host(db.connection());
    RecordingMessages messages;
    w_producer_farm_info *sheet = host.openProducer(ssn, southDakota, ratedCounty, QStringLiteral("SD"));
    QVERIFY(sheet);
    // QTRY_VERIFY keeps the event loop running until the sheet reports that it can print. A plain
    // check could run before the sheet is ready.
    QTRY_VERIFY(sheet->printable());
    // Whatever was shown while the sheet opened is dropped, so the count further down covers the
    // print command alone.
    messages.shown.clear();

    WorksheetPrinting printing(*sheet);
    // An empty name stands for no default printer, whatever printers the machine running the test
    // has.
    printing.setDefaultPrinterName([] { return QString(); });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("worksheet.pdf"));
    printing.setFileChooser([&](QWidget *, const QString &suggested) {
        // The suggestion names the producer, so a season's files do not overwrite each other.
        return suggested.contains(ssn) ? path : QString();
    });
    // The answer must be queued before the command, because the question is asked and answered
    // inside ue_print.
    messages.answers << answer;
    sheet->ue_print();
    // One message in both rows: the question itself, with nothing further shown after Yes or No.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().buttons, Messages::Buttons::YesNo);
    QVERIFY2(messages.shown.first().text.contains(QLatin1String("no default printer")),
             qPrintable(messages.shown.first().text));
    // With No the chooser's path must stay unused. With Yes the file also proves that the
    // suggestion contained the number, since the chooser otherwise returns an empty path.
    QCOMPARE(QFile::exists(path), written);
    if (written)
        QVERIFY2(PdfText::collapsed(PdfText::layoutText(path)).contains(QLatin1String("Doe")),
                 qPrintable(PdfText::layoutText(path)));
}

void WorksheetPrintingTest::pdfCommandWritesTheChosenFile()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady() && addReference(db) && addProducer(db, ssn, ratedCounty, RatingFixture::ratedYears(), "Jane", "Doe")
            && ready(db));
    FakeSheetHost host(db.connection());
    RecordingMessages messages;
    w_producer_farm_info *sheet = host.openProducer(ssn, southDakota, ratedCounty, QStringLiteral("SD"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->printable());
    messages.shown.clear();
    // No printer name is set here, because this command goes to the file chooser without asking
    // about a printer.
    WorksheetPrinting printing(*sheet);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.pdf"));
    printing.setFileChooser([&](QWidget *, const QString &) { return path; });
    sheet->ue_pdfprint();
    // first() may not be called on an empty list, so the failure text is chosen by the same
    // condition as the check.
    QVERIFY2(messages.shown.isEmpty(), messages.shown.isEmpty() ? "" : qPrintable(messages.shown.first().text));
    QVERIFY(PdfText::pageCount(path) >= 1);
    // Cancelling the file choice writes nothing.
    QFile::remove(path);
    // An empty path is how the chooser reports a cancelled dialog. The first file is removed
    // beforehand, so a file found afterwards could only come from the second call.
    printing.setFileChooser([](QWidget *, const QString &) { return QString(); });
    sheet->ue_pdfprint();
    QVERIFY(!QFile::exists(path));
}

void WorksheetPrintingTest::printRightAfterAHeaderEditShowsIt()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady() && addReference(db) && addProducer(db, ssn, ratedCounty, RatingFixture::ratedYears(), "Jane", "Doe")
            && ready(db));
    FakeSheetHost host(db.connection());
    RecordingMessages messages;
    w_producer_farm_info *sheet = host.openProducer(ssn, southDakota, ratedCounty, QStringLiteral("SD"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->printable());
    WorksheetPrinting printing(*sheet);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("edited.pdf"));
    printing.setFileChooser([&](QWidget *, const QString &) { return path; });
    // The name typed, then File > Save as PDF at once: the field still has the focus.
    typeInHeader(*sheet, "last_name", "Dowling");
    // Nothing moves the focus or saves in between, so the command itself has to take over the text
    // still in the editor before it prints.
    sheet->ue_pdfprint();
    const QString printed = PdfText::collapsed(PdfText::layoutText(path));
    // The stored name "Doe" is not part of "Dowling", so a printout made from the old value fails
    // here.
    QVERIFY2(printed.contains(QLatin1String("Dowling")), qPrintable(printed));
}

// The worksheet is a widget, so the test needs the full application object that QTEST_MAIN
// creates.
QTEST_MAIN(WorksheetPrintingTest)
#include "tst_WorksheetPrinting.moc"
