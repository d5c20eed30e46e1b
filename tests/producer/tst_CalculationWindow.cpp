// The calculation window beside a worksheet: the page it shows, how it
// follows and closes with its worksheet, and its PDF.
#include "producer/CalculationPage.h"
#include "producer/CalculationWindow.h"
#include "core/Clock.h"
#include "services/DemoData.h"
#include "data/Globals.h"
#include "PdfText.h"
#include "rating/ProducerBatch.h"
#include "rating/RatingDisplay.h"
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
    // The two older years go in newest first, so the list stays ascending: 1988, 1989, then the
    // fixture's ten from 1990 to 1999. Counted back from 1999, 1989 is the eleventh year and 1988
    // the twelfth, which puts both beyond the ten.
    QList<HistoryRows::Row> years = RatingFixture::ratedYears();
    years.prepend({1989, 10000, 0, 100, 120});
    years.prepend({1988, 10000, 0, 100, 110});
    const HistoryRows rows = RatingFixture::historyOf(years);
    RatingFixture::CountyChain chain(rows, db, county);
    RatingRecord record;
    // The record has to be attached before recalc(), because the steps are written down while the
    // chain calculates and cannot be collected afterwards.
    chain.setRecord(&record);
    chain.recalc();
    // The display step works on what recalc() left in the chain, so it comes second, and it is
    // handed the same record.
    RatingDisplay::ue_display(chain, gl_max_db_year, RatingDisplay::Worksheet::Edit, &record);
    // Name and key are set by hand because the history rows hold neither. The headings expected in
    // showsTheRecord() and savesAsPdf() are made of exactly these two values plus state and
    // county.
    record.producerName = QStringLiteral("Ann Olsen");
    record.ssn_taxid = QStringLiteral("123-45-6789");
    return record;
}

// The colour of the text at the first place `text` stands on the page.
QColor colorOf(const QTextDocument &document, const QString &text)
{
    // find() leaves the cursor at the end of the first match, and charFormat() reads the character
    // just before the cursor. The colour returned is therefore that of the last matched character,
    // at the first place the text occurs.
    const QTextCursor found = document.find(text);
    // Missing text gives an invalid colour. Compared for equality with a real colour it fails as
    // it should, but it also differs from grey, so a "not grey" check needs its own proof that the
    // text is there.
    if (found.isNull())
        return {};
    return found.charFormat().foreground().color();
}

// A worksheet that the operator's answer keeps open.
class KeptSheet : public QWidget
{
protected:
    // Ignoring the event makes QWidget::close() return false and leaves the sheet visible, just as
    // when the operator cancels at a save prompt.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

// Most tests here build a record, hand it to CalculationWindow::openFor() with a plain QWidget as
// the worksheet, and read the result back from the window's document or from the PDF it writes.
// The worksheet can be any widget, so the window is tested without loading a producer. The tests
// share no members; the day set in Clock is the state they have in common, and init() and
// cleanup() look after it.
class CalculationWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so the tests start on 1 February 1999
    // whatever the day of the run. A test that needs another day sets it after this.
    void init() { Clock::setToday(QDate(1999, 2, 1)); }
    // Runs after a failed test too, so a day set inside a test, such as 2025 in
    // demoProducerOnScreen(), does not reach the next one.
    void cleanup() { Clock::setToday({}); }
    void showsTheRecord();
    void valuesAreEscaped();
    void followsItsWorksheet();
    void closesWithItsWorksheet();
    void savesAsPdf();
    void lastPageHoldsMoreThanOneLine();
    void suggestedFileName_data();
    void suggestedFileName();
    void failedSaveIsTold();
    void demoProducerOnScreen();
};

void CalculationWindowTest::showsTheRecord()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    // County 017 is the default of twelveYearRecord(), so it has to be in the database before the
    // record is made or the lookups would have no rates to find.
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QWidget sheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, twelveYearRecord(db));
    QVERIFY(window->isVisible());
    // The window is tied to the sheet but must stand on its own; isWindow() is false for a child
    // widget drawn inside its parent.
    QVERIFY(window->isWindow());
    const QString producer = QStringLiteral("Ann Olsen (SSN or tax ID 123-45-6789, state 46, county 017)");
    QCOMPARE(window->windowTitle(), "Calculation for " + producer);

    // The window owns the document, so it is taken by reference; a QTextDocument cannot be copied.
    const QTextDocument &page = *window->document();
    const QString text = page.toPlainText();
    QVERIFY2(text.startsWith("Calculation for " + producer), qPrintable(text));
    // The phrases cover a year beyond the ten, a year newer than the rates, a lookup and the
    // result. The APH line is the worked figure: ten counted yields add up to 1211, 1211 / 10 =
    // 121.1, which rounds to 121. The phrase itself is the failure message, so the missing one is
    // named.
    for (const char *shown : {"The ten most recent planted years", "no: more than ten planted years",
                              "no: newer than the oldest rate year", "The ten most recent insured years",
                              "5. the county's base-year grain rate for the APH",
                              "found: 4.000", "low_aph 100.000 to high_aph 123.000",
                              "The production history yield (APH) and the loss cost ratio",
                              "APH = 1211 / 10 = 121.1, rounded to 121",
                              "rated: every rate above 0, 10 planted years (at least 5)",
                              "T-yield line: 1999 T-Yield = 100"})
        QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
    // Words lead each line; the program's own names follow them, lighter and smaller.
    for (const char *words : {"APH = 1211 / 10 = 121.1, rounded to 121", "5. the county's base-year grain rate",
                              "The production history yield (APH)", "rated: every rate above 0"}) {
        // A block is one paragraph of the page, so index 0 means that the words open their line
        // instead of following a name.
        const QTextCursor found = page.find(QString::fromUtf8(words));
        QVERIFY2(!found.isNull(), words);
        QCOMPARE(found.block().text().indexOf(QString::fromUtf8(words)), 0);
    }
    for (const char *name : {"ii_aph_curr", "ld_aph_grain_92_ratecurr", "wf_aph_calcs", "ii_nonloss_yrs"}) {
        const QTextCursor found = page.find(QLatin1String(name));
        QVERIFY2(!found.isNull(), name);
        // The name has to close its block, the counterpart of the check that the words open
        // theirs.
        QVERIFY2(found.block().text().endsWith(QLatin1String(name)), qPrintable(found.block().text()));
        QCOMPARE(found.charFormat().foreground().color(), QColor(CalculationPage::nameColor));
        // The smaller size can be stored in two ways. With a relative size the point size may be
        // unset and read as 0 on both sides, so the comparison fails and the negative
        // FontSizeAdjustment has to decide.
        QVERIFY(found.charFormat().fontPointSize() < page.find("APH = 1211").charFormat().fontPointSize()
                || found.charFormat().property(QTextFormat::FontSizeAdjustment).toInt() < 0);
    }
    // The walks come first, then the lookups, then the figures.
    QVERIFY(text.indexOf("The ten most recent insured years") < text.indexOf("Lookups"));
    // indexOf() gives -1 for a missing heading, which fails on the right of a comparison but would
    // pass on the left. The chain covers this: the first heading was found above, and each later
    // one stands on the right before it stands on the left.
    QVERIFY(text.indexOf("Lookups") < text.indexOf("Figures"));
    QVERIFY(text.indexOf("Figures") < text.indexOf("Result"));

    // Rows that did not count are grey, with their reason; the others are not.
    const QColor grey(CalculationPage::notCountedColor);
    QCOMPARE(colorOf(page, "no: more than ten planted years"), grey);
    QCOMPARE(colorOf(page, "1988"), grey);
    // Needed before the next check, because colorOf() returns an invalid colour for text that is
    // missing, and that would count as "not grey".
    QVERIFY(!page.find("1996").isNull());
    QVERIFY(colorOf(page, "1996") != grey);
}

// The plain text of the document is what a reader sees. A value put in as markup would lose its
// <b> tags, and "&lt;017" would turn into "<017", so finding the values unchanged shows they were
// escaped on the way in.
void CalculationWindowTest::valuesAreEscaped()
{
    RatingRecord record;
    // With no producer name and no key in the record, the heading falls back to state and county,
    // which brings both awkward values into one line.
    record.state = QStringLiteral("<b>46</b>");
    record.county = QStringLiteral("&lt;017");
    record.figures.append({"wf_major_sqls", "id_t_yield", "T-yield < 1 & > 0 <br>", QStringLiteral("0")});
    QWidget sheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, record);
    const QString text = window->document()->toPlainText();
    QVERIFY2(text.contains("Calculation for state <b>46</b>, county &lt;017"), qPrintable(text));
    QVERIFY2(text.contains("T-yield < 1 & > 0 <br>"), qPrintable(text));
}

void CalculationWindowTest::followsItsWorksheet()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    // With false as the last argument the county exists but does not rate: its T-yield comes out
    // as 0, which the page reports further down.
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("019"), false));
    QWidget sheet;
    QWidget otherSheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, RatingRecord());
    QVERIFY(window->document()->toPlainText().contains("No recalculation yet."));
    // The same pointer has to come back: a second openFor() for a sheet replaces the page in the
    // window that is already open.
    QCOMPARE(CalculationWindow::openFor(&sheet, twelveYearRecord(db)), window);
    QVERIFY(!window->document()->toPlainText().contains("No recalculation yet."));
    QCOMPARE(CalculationWindow::of(&sheet), window);
    QVERIFY(!CalculationWindow::of(&otherSheet));

    // A later recalculation of the same worksheet shows in the same window.
    QCOMPARE(CalculationWindow::openFor(&sheet, twelveYearRecord(db, QStringLiteral("019"))), window);
    QVERIFY(window->document()->toPlainText().contains("rates missing: the T-yield is 0, not above 0"));
    // showRecord() changes the page directly, without going through openFor(), so an open window
    // can be refreshed after a recalculation.
    window->showRecord(twelveYearRecord(db));
    QVERIFY(window->document()->toPlainText().contains("rated: every rate above 0"));

    CalculationWindow *other = CalculationWindow::openFor(&otherSheet, twelveYearRecord(db));
    QVERIFY(other != window);
}

void CalculationWindowTest::closesWithItsWorksheet()
{
    // On the heap because the test deletes it halfway. close() merely hides it, since it is not
    // set to delete itself, so the same sheet serves again for the orphan check.
    auto *sheet = new QWidget;
    sheet->show();
    QPointer<CalculationWindow> window = CalculationWindow::openFor(sheet, RatingRecord());
    QVERIFY(window->isVisible());
    sheet->close();
    // QPointer turns null when the window is destroyed. The wait lets the event loop run, as the
    // window may be deleted there and not inside close().
    QTRY_VERIFY(!window);

    // A worksheet that stays open keeps its window.
    KeptSheet kept;
    kept.show();
    QPointer<CalculationWindow> keptWindow = CalculationWindow::openFor(&kept, RatingRecord());
    kept.close();
    // A window closed by mistake might go only through the event loop, so it gets 20 ms to do so
    // before the check that it is still there.
    QTest::qWait(20);
    QVERIFY(keptWindow && keptWindow->isVisible());

    // The window goes with its worksheet.
    QPointer<CalculationWindow> orphan = CalculationWindow::openFor(sheet, RatingRecord());
    delete sheet;
    // No waiting here: the window has to be gone by the time the sheet's destructor returns, or it
    // would be left pointing at a dead worksheet.
    QVERIFY(!orphan);

    // Its own Close button closes it alone.
    keptWindow->findChild<QPushButton *>("cb_close")->click();
    // Deletion may again take a turn of the event loop; the worksheet must stay open throughout.
    QTRY_VERIFY(!keptWindow);
    QVERIFY(kept.isVisible());
}

void CalculationWindowTest::savesAsPdf()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    QWidget sheet;
    const RatingRecord record = twelveYearRecord(db);
    CalculationWindow *window = CalculationWindow::openFor(&sheet, record);
    QTemporaryDir folder;
    const QString path = folder.filePath("calculation.pdf");
    RecordingMessages messages;
    QVERIFY(window->saveAsPdf(path));
    // A save that works is silent; failedSaveIsTold() covers the other case.
    QVERIFY(messages.shown.isEmpty());
    const QString layout = PdfText::layoutText(path);
    const QString text = PdfText::collapsed(layout);
    // isNull() separates a PDF that could not be read from one that has no text, which would be
    // empty but not null.
    QVERIFY2(!text.isNull(), "the PDF cannot be read back");
    QVERIFY2(text.startsWith("Calculation for Ann Olsen (SSN or tax ID 123-45-6789, state 46, county 017)"),
             qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("APH = 1211 / 10 = 121.1, rounded to 121")), qPrintable(text));
    QVERIFY2(text.contains("no: more than ten planted years"), qPrintable(text));
    const int pages = PdfText::pageCount(path);
    // With a single page, the foot and page number checks below would not show that the count goes
    // on.
    QVERIFY(pages >= 2);
    // Every page names the producer at its foot, with its number.
    const QStringList pageTexts = layout.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    // The page texts are separated by form feeds, and the empty piece after a closing one is
    // skipped. The count must match the PDF's own, or the loop would pair feet with the wrong
    // numbers.
    QCOMPARE(pageTexts.size(), pages);
    for (int page = 0; page < pages; ++page) {
        const QStringList lines = PdfText::lines(pageTexts.at(page));
        // The index starts at 0 and the printed number at 1, so with three pages index 0 must end
        // in "page 1 of 3" and index 2 in "page 3 of 3".
        QVERIFY2(lines.last().startsWith("Calculation for Ann Olsen (SSN or tax ID 123-45-6789")
                     && lines.last().endsWith(QStringLiteral("page %1 of %2").arg(page + 1).arg(pages)),
                 qPrintable(lines.last()));
    }
    // No name of the program and no number breaks across lines.
    for (const RatingRecord::Figure &figure : record.figures) {
        QVERIFY2(text.contains(figure.name), qPrintable(figure.name));
        // The value is optional; figures without one are checked by name alone.
        if (figure.value)
            QVERIFY2(text.contains(*figure.value), qPrintable(*figure.value));
    }
    for (const RatingRecord::Lookup &lookup : record.lookups)
        QVERIFY2(text.contains(lookup.source), qPrintable(lookup.source));
}

void CalculationWindowTest::lastPageHoldsMoreThanOneLine()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY(RatingFixture::addCounty(db, QStringLiteral("017")));
    const RatingRecord rated = twelveYearRecord(db);
    QTemporaryDir folder;
    QWidget sheet;
    // Pages of every length: a figure more each time moves the end of the page by a line.
    for (int extra = 0; extra < 40; ++extra) {
        // Each round starts from the unchanged record, so round 0 adds no line and round 39 adds
        // 39; the additions do not pile up.
        RatingRecord record = rated;
        for (int i = 0; i < extra; ++i)
            record.figures.append({"wf_expire", "idt_expire", QStringLiteral("a further line %1").arg(i), {}});
        // The same sheet gives the same window, so the rounds also show that one window can be
        // saved again after its record has changed.
        CalculationWindow *window = CalculationWindow::openFor(&sheet, record);
        const QString path = folder.filePath(QStringLiteral("page%1.pdf").arg(extra));
        QVERIFY(window->saveAsPdf(path));
        const QStringList pageTexts = PdfText::layoutText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        // On a one-page PDF the last page would be the first, and the check below would prove
        // nothing.
        QVERIFY(pageTexts.size() >= 2);
        // The lines of the last page besides its foot.
        const QStringList last = PdfText::lines(pageTexts.last()).mid(0, PdfText::lines(pageTexts.last()).size() - 1);
        QVERIFY2(last.size() >= 2, qPrintable(QStringLiteral("%1 further lines: %2").arg(extra).arg(last.join('|'))));
    }
}

void CalculationWindowTest::suggestedFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ssn");
    QTest::addColumn<QString>("file");
    QTest::newRow("name and key") << "Ann Olsen Olsen Farms" << "123-45-6789"
                                  << "Calculation Ann Olsen Olsen Farms 123-45-6789_46_017.pdf";
    // Without a name its blank goes too, so there is one space between "Calculation" and the key.
    QTest::newRow("no name") << "" << "123-45-6789" << "Calculation 123-45-6789_46_017.pdf";
    // Slash, colon and quote each become one underscore while blanks and dots stay: A/B: "C" gives
    // A_B_ _C_, and ../A_B/C gives .._A_B_C. With no slash left, the suggestion cannot lead into
    // another folder.
    QTest::newRow("characters no file name holds") << "A/B: \"C\"" << "../A_B/C"
                                                  << "Calculation A_B_ _C_ .._A_B_C_46_017.pdf";
}

void CalculationWindowTest::suggestedFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, ssn);
    RatingRecord record;
    record.producerName = name;
    record.ssn_taxid = ssn;
    record.state = QStringLiteral("46");
    record.county = QStringLiteral("017");
    // QTEST compares with the "file" column of the current data row.
    QTEST(CalculationPage::fileName(record), "file");
}

void CalculationWindowTest::failedSaveIsTold()
{
    QWidget sheet;
    CalculationWindow *window = CalculationWindow::openFor(&sheet, RatingRecord());
    QTemporaryDir folder;
    // The folder in this path does not exist, so the file cannot be created there.
    const QString path = folder.filePath("no such folder/calculation.pdf");
    RecordingMessages messages;
    QVERIFY(!window->saveAsPdf(path));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, "Show Calculation");
    QVERIFY2(messages.shown.first().text.contains(path), qPrintable(messages.shown.first().text));
    // The failed save must leave nothing behind, neither the missing folder nor a partly written
    // file.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void CalculationWindowTest::demoProducerOnScreen()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QVERIFY(db.isReady());
    QVERIFY2(DemoData::fill(db.connection(), 2025), lastErrorOf(db.connection()));
    // Replaces the day from init(), so that the clock stands in the year the demo data was filled
    // for.
    Clock::setToday(QDate(2025, 1, 6));
    QVERIFY(f_yr_calcs(db.connection()));
    // The first demo producer that rates and has years newer than the oldest rate year.
    std::optional<RatingRecord> record;
    ProducerBatch batch(db.connection());
    // Has to be switched on before run(), because the callback reads rating.record.
    batch.setRecording(true);
    batch.run(std::nullopt, [&](const ProducerBatch::Rating &rating) {
        // The status is tested first, so the record is read for rated producers alone. The first
        // row of the walk not counting means that the walk met a year newer than the oldest rate
        // year.
        if (rating.status == QLatin1String("rated") && !rating.record->plantedUpToOldestWalk.rows.first().counted)
            record = *rating.record;
        // Returning false ends the batch, so it stops at the first producer that fits.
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
    // grab() works in device pixels: at a ratio of 2 the 900 by 1000 window gives a picture of
    // 1800 by 2000.
    QCOMPARE(shot.size(), window->size() * window->devicePixelRatio());
    // The greyed rows are drawn in their grey.
    const QRgb grey = QColor(CalculationPage::notCountedColor).rgb();
    bool greyDrawn = false;
    for (int y = 0; y < shot.height() && !greyDrawn; ++y) {
        // The mask drops the alpha byte and compares red, green and blue. Smoothed edges of the
        // letters have mixed colours, so one pixel of the pure grey is enough, and both loops stop
        // there.
        for (int x = 0; x < shot.width() && !greyDrawn; ++x)
            greyDrawn = (shot.pixel(x, y) & 0xffffff) == (grey & 0xffffff);
    }
    QVERIFY(greyDrawn);
    // TUVARY_SCREENSHOT_DIR keeps the picture, for the documentation.
    const QString folder = qEnvironmentVariable("TUVARY_SCREENSHOT_DIR");
    // Without the variable nothing is written outside the test's own data.
    if (!folder.isEmpty()) {
        QVERIFY(shot.save(QDir(folder).filePath("calculation-window.png")));
        QVERIFY(window->saveAsPdf(QDir(folder).filePath("calculation.pdf")));
    }
}

QTEST_MAIN(CalculationWindowTest)
#include "tst_CalculationWindow.moc"
