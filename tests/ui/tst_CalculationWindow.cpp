// The calculation window beside a worksheet: the page it shows, how it
// follows and closes with its worksheet, and its PDF.
#include "CalculationPage.h"
#include "CalculationWindow.h"
#include "Clock.h"
#include "DemoData.h"
#include "Globals.h"
#include "PdfText.h"
#include "ProducerBatch.h"
#include "RatingDisplay.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// The record of a fixture producer with twelve planted years, two of them
// beyond the ten and two newer than the oldest rate year.
RatingRecord twelveYearRecord(TestDatabase &db, const QString &county = QStringLiteral("017"))
{
    // Prepending 1989 and then 1988 keeps the oldest year first and puts both ahead of the
    // fixture's own years, which makes them the two that fall outside the ten most recent.
    QList<HistoryRows::Row> years = RatingFixture::ratedYears();
    years.prepend({1989, 10000, 0, 100, 120});
    years.prepend({1988, 10000, 0, 100, 110});
    const HistoryRows rows = RatingFixture::historyOf(years);
    RatingFixture::CountyChain chain(rows, db, county);
    RatingRecord record;
    // The record has to be attached before recalc(), which fills it as it calculates; ue_display
    // then gets the same record to complete it.
    chain.setRecord(&record);
    chain.recalc();
    RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit, &record);
    return record;
}

// The colour of the text at the first place `text` stands on the page.
QColor colorOf(const QTextDocument &document, const QString &text)
{
    // The found cursor stands at the end of its selection, so charFormat() gives the format of the
    // last matched character. Text that is not on the page gives an invalid colour, which differs
    // from every real one, so a "not this colour" check needs its own check that the text exists.
    const QTextCursor found = document.find(text);
    if (found.isNull())
        return {};
    return found.charFormat().foreground().color();
}

// A worksheet that the operator's answer keeps open.
class KeptSheet : public QWidget
{
protected:
    // An ignored close event makes QWidget::close() return false and leaves the widget visible.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

// Each test opens a window through CalculationWindow::openFor with a plain QWidget standing as the
// worksheet, then reads the result from the window's document, its PDF or its pixels. QTest runs
// init() and cleanup() around every test, so the fixed date is set afresh each time.
class CalculationWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setToday(QDate(1999, 2, 1)); }
    // Runs after a failed test as well, so the date that demoProducerOnScreen sets for itself does
    // not outlive it.
    void cleanup() { Clock::setToday({}); }
    void showsTheRecord();
    void valuesAreEscaped();
    void followsItsWorksheet();
    void closesWithItsWorksheet();
    void savesAsPdf();
    void failedSaveIsTold();
    void demoProducerOnScreen();
};

// Checks wording, order and colour of a full calculation. The expected figures belong together:
// the ten counted years sum to 1211, 1211 / 10 = 121.1 rounds to 121, and 121 lies in the band
// from 100.000 to 123.000. Had the two extra years been counted, the divisor would not be 10.
void CalculationWindowTest::showsTheRecord()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QWidget sheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, twelveYearRecord(db));
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowTitle(), "Show Calculation");

    const QTextDocument &page = *window->document();
    const QString text = page.toPlainText();
    for (const char *shown : {"The ten most recent planted years", "no: more than ten planted years",
                              "no: newer than the oldest rate year", "The ten most recent insured years",
                              "the county's base-year grain rate for the APH, into ld_aph_grain_92_ratecurr",
                              "low_aph 100.000 to high_aph 123.000: 4.000", "wf_aph_calcs",
                              "APH = 1211 / 10 = 121.1, rounded to 121",
                              "branch 4: rated: every rate above 0, 10 planted years (at least 5)",
                              "1999 T-Yield = 100"})
        QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
    // The walks come first, then the lookups, then the figures.
    QVERIFY(text.indexOf("The ten most recent insured years") < text.indexOf("Lookups"));
    QVERIFY(text.indexOf("Lookups") < text.indexOf("Figures"));
    QVERIFY(text.indexOf("Figures") < text.indexOf("Result"));

    // Rows that did not count are grey, with their reason; the others are not.
    const QColor grey(CalculationPage::notCountedColor);
    QCOMPARE(colorOf(page, "no: more than ten planted years"), grey);
    QCOMPARE(colorOf(page, "1988"), grey);
    // Without this line the next check would also pass if 1996 were missing, since colorOf then
    // returns an invalid colour.
    QVERIFY(!page.find("1996").isNull());
    QVERIFY(colorOf(page, "1996") != grey);
}

// Markup in a value has to reach the reader as typed. If it were taken as HTML, the plain text
// would read "state 46, county <017;" and the figure's label would lose its "<br>".
void CalculationWindowTest::valuesAreEscaped()
{
    RatingRecord record;
    record.state = QStringLiteral("<b>46</b>");
    record.county = QStringLiteral("&lt;017");
    record.figures.append({"wf_major_sqls", "id_t_yield", "T-yield < 1 & > 0 <br>", QStringLiteral("0")});
    QWidget sheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, record);
    const QString text = window->document()->toPlainText();
    QVERIFY2(text.contains("state <b>46</b>, county &lt;017;"), qPrintable(text));
    QVERIFY2(text.contains("T-yield < 1 & > 0 <br>"), qPrintable(text));
}

// A worksheet has at most one calculation window: opening again for the same sheet returns the
// same pointer with new contents, and of() gives null for a sheet that has none.
void CalculationWindowTest::followsItsWorksheet()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("019"), false));
    QWidget sheet;
    QWidget otherSheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, RatingRecord());
    QVERIFY(window->document()->toPlainText().contains("No recalculation yet."));
    QCOMPARE(CalculationWindow::openFor(&sheet, twelveYearRecord(db)), window);
    QVERIFY(!window->document()->toPlainText().contains("No recalculation yet."));
    QCOMPARE(CalculationWindow::of(&sheet), window);
    QVERIFY(!CalculationWindow::of(&otherSheet));

    // A later recalculation of the same worksheet shows in the same window.
    QCOMPARE(CalculationWindow::openFor(&sheet, twelveYearRecord(db, QStringLiteral("019"))), window);
    // County 019 was added with false as its last argument, and its record ends in the
    // missing-rates branch with a T-yield of 0. The different text shows that the page was really
    // replaced.
    QVERIFY(window->document()->toPlainText().contains("rates missing: id_t_yield = 0, not above 0"));
    // Going back to county 017 through showRecord() tests the other way in, which updates the
    // window without openFor.
    window->showRecord(twelveYearRecord(db));
    QVERIFY(window->document()->toPlainText().contains("branch 4: rated"));

    CalculationWindow *other = CalculationWindow::openFor(&otherSheet, twelveYearRecord(db));
    QVERIFY(other != window);
}

void CalculationWindowTest::closesWithItsWorksheet()
{
    // On the heap because the test deletes it itself further down. Closing only hides it, so it
    // can be given another window after the first one has gone.
    auto *sheet = new QWidget;
    sheet->show();
    QPointer<CalculationWindow> window = CalculationWindow::openFor(sheet, RatingRecord());
    QVERIFY(window->isVisible());
    sheet->close();
    // The window is deleted through the event loop some time after the close, so the check has to
    // wait. QPointer turns null once the object is destroyed.
    QTRY_VERIFY(!window);

    // A worksheet that stays open keeps its window.
    KeptSheet kept;
    kept.show();
    QPointer<CalculationWindow> keptWindow = CalculationWindow::openFor(&kept, RatingRecord());
    kept.close();
    // Gives a wrongly scheduled close time to happen; checked at once, the window would still be
    // there either way.
    QTest::qWait(20);
    QVERIFY(keptWindow && keptWindow->isVisible());

    // The window goes with its worksheet.
    QPointer<CalculationWindow> orphan = CalculationWindow::openFor(sheet, RatingRecord());
    delete sheet;
    // No waiting here: the window has to be destroyed together with the sheet, before delete
    // returns.
    QVERIFY(!orphan);

    // Its own Close button closes it alone.
    keptWindow->findChild<QPushButton *>("cb_close")->click();
    QTRY_VERIFY(!keptWindow);
    QVERIFY(kept.isVisible());
}

void CalculationWindowTest::savesAsPdf()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QWidget sheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, twelveYearRecord(db));
    QTemporaryDir folder;
    const QString path = folder.filePath("calculation.pdf");
    // Installed before the save, so that a message would be recorded and answered with its default
    // button instead of waiting for an operator. A successful save shows none.
    RecordingMessages messages;
    QVERIFY(window->saveAsPdf(path));
    QVERIFY(messages.shown.isEmpty());
    // The PDF may break a sentence over two lines; collapsing the blanks lets the searches below
    // match it whole.
    const QString text = PdfText::collapsed(PdfText::layoutText(path));
    QVERIFY2(!text.isNull(), "the PDF cannot be read back");
    QVERIFY2(text.contains(QString::fromUtf8("APH = 1211 / 10 = 121.1, rounded to 121")), qPrintable(text));
    QVERIFY2(text.contains("no: more than ten planted years"), qPrintable(text));
    // An unreadable file fails here too, as pageCount then gives -1.
    QVERIFY(PdfText::pageCount(path) >= 2);
}

void CalculationWindowTest::failedSaveIsTold()
{
    QWidget sheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, RatingRecord());
    QTemporaryDir folder;
    // The parent folder does not exist, so the file cannot be opened for writing.
    const QString path = folder.filePath("no such folder/calculation.pdf");
    RecordingMessages messages;
    QVERIFY(!window->saveAsPdf(path));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, "Show Calculation");
    QVERIFY2(messages.shown.first().text.contains(path), qPrintable(messages.shown.first().text));
    // The failed save must neither create the missing folder nor leave a partial file behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void CalculationWindowTest::demoProducerOnScreen()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    // The date is moved to the demo data's year before f_yr_calcs runs, replacing the 1999 date
    // from init().
    Clock::setToday(QDate(2025, 1, 6));
    QVERIFY(f_yr_calcs(db.connection()));
    // The first demo producer that rates and has years newer than the oldest rate year.
    std::optional<RatingRecord> record;
    ProducerBatch batch(db.connection());
    // Recording has to be on before run(), because the callback reads rating.record.
    batch.setRecording(true);
    // The status is tested first, so the walk's first row is read only for a rated producer. The
    // callback returns true until a match is found and false from then on; the match is copied, so
    // it can be used after the batch has finished.
    batch.run(std::nullopt, [&](const ProducerBatch::Rating &rating) {
        if (rating.status == QLatin1String("rated") && !rating.record->plantedUpToOldestWalk.rows.first().counted)
            record = *rating.record;
        return !record;
    });
    QVERIFY(record);

    QWidget sheet;
    sheet.resize(400, 300);
    sheet.show();
    CalculationWindow *window = CalculationWindow::openFor(&sheet, *record);
    window->resize(900, 1000);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QImage shot = window->grab().toImage();
    // The picture is in device pixels: 900 by 1000 at a ratio of 2 gives 1800 by 2000.
    QCOMPARE(shot.size(), window->size() * window->devicePixelRatio());
    // The greyed rows are drawn in their grey.
    const QRgb grey = QColor(CalculationPage::notCountedColor).rgb();
    bool greyDrawn = false;
    for (int y = 0; y < shot.height() && !greyDrawn; ++y) {
        // One exact match is enough and ends both loops. Smoothed letter edges blend with the
        // background, so only fully covered pixels have the pure grey; the mask leaves alpha out
        // of the comparison.
        for (int x = 0; x < shot.width() && !greyDrawn; ++x)
            greyDrawn = (shot.pixel(x, y) & 0xffffff) == (grey & 0xffffff);
    }
    QVERIFY(greyDrawn);
    // TUVARY_SCREENSHOT_DIR keeps the picture, for the documentation.
    const QString folder = qEnvironmentVariable("TUVARY_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(shot.save(QDir(folder).filePath("calculation-window.png")));
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(CalculationWindowTest)
#include "tst_CalculationWindow.moc"
