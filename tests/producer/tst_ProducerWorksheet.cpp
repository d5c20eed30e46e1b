// The edit worksheet: loading from the selected producer, the title, the
// header's state and county cascade, the identification carried into the
// rows, the row commands and the rating shown after each recalculation.
#include "data/Connection.h"
#include "FakeSheetHost.h"
#include "data/Globals.h"
#include "ProducerFixture.h"
#include "RatingFixture.h"
#include "RecordingMessages.h"
#include "TestDatabase.h"
#include "WorksheetDriver.h"
#include "producer/CalculationWindow.h"
#include "producer/w_producer_farm_info.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace ProducerFixture;
using namespace WorksheetDriver;

// Each test seeds a producer through Opened, opens its worksheet and works the controls as the
// operator does. Opening queues a first rating that runs from the event loop, so a test that
// depends on its result waits until the rate label is no longer "Rate", and often clears the
// recorded messages before its own steps. The buffers, the print items and the database show the
// outcome. Unlike the new-producer sheet, this one edits stored rows and writes key changes at
// once into an open transaction.
class ProducerWorksheetTest : public QObject
{
    Q_OBJECT

private slots:
    void titleRule_data();
    void titleRule();
    void loadingPositionsListsAndRates_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void loadingPositionsListsAndRates();
    void mailingStateMissingFromItsList();
    void producerWithoutHistory();
    void stateAndCountyCascade_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void stateAndCountyCascade();
    void identificationCarriedIntoRows_data() { TestDatabase::addBackendColumn(); TestDatabase::addBackendRows(); }
    void identificationCarriedIntoRows();
    void rowCommandsResetResultLabels();
    void tabLeavesTheHeaderForTheRows();
    void typingPicksTheFarmingState_data();
    void typingPicksTheFarmingState();
    void reselectingTheFarmingStateRunsTheBranch();
    void worksheetCarriesItsIcon();
    void printItemsFollowTheLastRecalculation();
    void calculationWindowFollowsTheWorksheet();
};

namespace {

const QString ssn = QStringLiteral("111223333");
// Compared as a whole, so coverage level, spacing and the four decimals all count.
const QString ratedText = QStringLiteral("1999  Rate @ 75% Coverage level = 0.0738");
const QString missingRatesText = QStringLiteral("Selected state and county does not contain corn rates");

// A database with one producer and the host that opens its worksheet. Call seed() first, or fill
// the database by hand as titleRule() does, then open(). The host is declared after the database
// and so is destroyed before it.
struct Opened
{
    TestDatabase db;
    std::unique_ptr<FakeSheetHost> host;

    explicit Opened(const QString &backend = QStringLiteral("sqlite")) : db(backend) {}

    // False as soon as one step fails. The reference data goes in before the producer, and ready()
    // comes last, when the rows are there.
    bool seed(const QList<HistoryRows::Row> &years, const QString &county = ratedCounty)
    {
        return db.isReady() && addReference(db) && addProducer(db, ssn, county, years, "Jane", "Doe") && ready(db);
    }
    // The sheet belongs to the host, and calling open() again would replace the host. The mailing
    // state is passed separately from the farming state, because the two are looked up in
    // different lists.
    w_producer_farm_info *open(const QString &county = ratedCounty, const QString &mailing = QStringLiteral("SD"))
    {
        host = std::make_unique<FakeSheetHost>(db.connection());
        return host->openProducer(ssn, southDakota, county, mailing);
    }
};

// Buffer rows count from 1 up to and including rowcount(). An empty buffer gives an empty list.
QStringList columnOf(const DataViewBuffer &buffer, const QString &column)
{
    QStringList values;
    for (long row = 1; row <= buffer.rowcount(); ++row)
        values << buffer.getitemstring(row, column);
    return values;
}

// Reads the label on the screen, not the buffer's text, so a test can tell that the two agree. A
// missing label comes back as a visible phrase instead of an empty text that might be taken for an
// empty label.
QString footerText(const ProducerWorksheet &sheet, const QString &name)
{
    const QLabel *label = sheet.historyControl()->findChild<QLabel *>(name);
    return label ? label->text() : QStringLiteral("(no label)");
}

} // namespace

// The rows spell out the rule. First and last name together are followed by the company if there
// is one. With just one of the names, that name stands alone and the company is dropped. The
// company serves when both names are missing, and "Edit Producer" when all three are.
void ProducerWorksheetTest::titleRule_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("title");
    // A null QString stands for a column without a value, which differs from an empty text.
    const QString null;
    QTest::newRow("all three") << "Jane" << "Doe" << "Doe Farms" << "Jane Doe Doe Farms";
    QTest::newRow("no company") << "Jane" << "Doe" << null << "Jane Doe";
    QTest::newRow("no last name") << "Jane" << null << "Doe Farms" << "Jane";
    QTest::newRow("no first name") << null << "Doe" << "Doe Farms" << "Doe";
    QTest::newRow("company only") << null << null << "Doe Farms" << "Doe Farms";
    QTest::newRow("none") << null << null << null << "Edit Producer";
    // Empty but not null counts as present, so both names are joined by their blank and the title
    // begins with it: "" + " " + "Doe".
    QTest::newRow("empty first name is present") << "" << "Doe" << null << " Doe";
}

void ProducerWorksheetTest::titleRule()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, company);
    QFETCH(QString, title);
    Opened o;
    QVERIFY(o.db.isReady() && addReference(o.db));
    // No crop years are needed, as the title is set while the sheet opens.
    QVERIFY(addProducer(o.db, ssn, ratedCounty, {}, first, last, company));
    QVERIFY(ready(o.db));
    // Has to exist before the sheet opens: a producer without history brings up a message, which
    // is recorded here.
    RecordingMessages messages;
    QCOMPARE(o.open()->windowTitle(), title);
}

void ProducerWorksheetTest::loadingPositionsListsAndRates()
{
    QFETCH(QString, backend);
    Opened o(backend);
    if (!o.db.isReady())
        return;
    QVERIFY(o.seed(RatingFixture::ratedYears()));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Jane Doe"));
    QCOMPARE(sheet->is_ssn, ssn);
    QCOMPARE(sheet->is_state_cd, southDakota);
    QCOMPARE(sheet->is_county_cd, ratedCounty);
    QCOMPARE(sheet->il_currrow, 1L);

    // The county list holds the farming state's counties, marked at the producer's.
    DataViewBuffer *counties = sheet->header().getchild("county_name");
    QStringList sorted = columnOf(*counties, "county_name");
    // Sorted for the comparison, so the test does not depend on the order in which the list was
    // retrieved.
    sorted.sort();
    QCOMPARE(sorted, QStringList({"Buffalo", "Minnehaha", "Moody"}));
    QCOMPARE(counties->getitemstring(sheet->county_code_row, "county_name"), QStringLiteral("Minnehaha"));
    // Current row and selected row are set separately, and both must be on the producer's county
    // for the list to open at it.
    QCOMPARE(counties->getrow(), sheet->county_code_row);
    QVERIFY(counties->isSelected(sheet->county_code_row));
    DataViewBuffer *states = sheet->header().getchild("state_code");
    QCOMPARE(states->getitemstring(sheet->state_code_row, "state_code"), southDakota);
    QVERIFY(states->isSelected(sheet->state_code_row));
    DataViewBuffer *mailing = sheet->header().getchild("state_abbrev");
    QCOMPARE(mailing->getitemstring(sheet->state_abbrev_row, "state_abbrev"), QStringLiteral("SD"));
    // The mailing state has its own list and its own row number, apart from the farming state's.
    QVERIFY(mailing->isSelected(sheet->state_abbrev_row));
    QCOMPARE(sheet->header().getchild("agency_cd")->rowcount(), 1L);

    // The history in ascending years; printing waits for the queued rating.
    QCOMPARE(sheet->history().rowcount(), 10L);
    QCOMPARE(sheet->history().getitemstring(1, "year"), QStringLiteral("1990"));
    QCOMPARE(sheet->history().getitemstring(10, "year"), QStringLiteral("1999"));
    // These two checks must stay ahead of the first QTRY. Waiting runs the event loop, and with it
    // the queued rating that enables printing and replaces the label.
    QVERIFY(printItemsDisabled(*sheet));
    QCOMPARE(sheet->history().text("suggested_rate"), QStringLiteral("Rate"));

    QTRY_COMPARE(sheet->history().text("suggested_rate"), ratedText);
    // The same figures as in the calculation window's test: ten years, 1211 / 10 = 121.1, shown as
    // 121.
    QCOMPARE(sheet->history().text("t_yield_t"), QStringLiteral("1999 T-Yield = 100"));
    QCOMPARE(sheet->history().text("aph_t"), QStringLiteral("121"));
    // The buffer's text has also reached the label in the footer.
    QCOMPARE(footerText(*sheet, "suggested_rate"), ratedText);
    QVERIFY(printItemsEnabled(*sheet));
    QVERIFY(messages.shown.isEmpty());
}

void ProducerWorksheetTest::mailingStateMissingFromItsList()
{
    Opened o;
    QVERIFY(o.seed(RatingFixture::ratedYears()));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open(ratedCounty, QStringLiteral("WY"));
    // Rows count from 1, so 0 means that the state is not in the list.
    QCOMPARE(sheet->state_abbrev_row, 0L);
    DataViewBuffer *mailing = sheet->header().getchild("state_abbrev");
    for (long row = 1; row <= mailing->rowcount(); ++row)
        QVERIFY(!mailing->isSelected(row));
    // The state passed in is kept although the list does not offer it, so it is not lost by
    // opening the worksheet.
    QCOMPARE(sheet->is_state_abbrev, QStringLiteral("WY"));
}

void ProducerWorksheetTest::producerWithoutHistory()
{
    Opened o;
    QVERIFY(o.seed({}));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    QCOMPARE(sheet->header().rowcount(), 1L);
    QCOMPARE(sheet->history().rowcount(), 0L);
    // The message comes from the queued rating, so it appears once the event loop runs and not
    // inside open().
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("No Rows To Calculate"));
    QCOMPARE(messages.shown.first().text, QStringLiteral("There are no to calcuate you must enter at least 1 row"));
    QCOMPARE(messages.shown.first().icon, Messages::Icon::StopSign);
    QTest::qWait(20);
    // Still one message after a further 20 ms: the rating was queued once.
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(printItemsDisabled(*sheet));
    // With no rows the rating stops before it writes a result, so the label keeps its first text.
    QCOMPARE(sheet->history().text("suggested_rate"), QStringLiteral("Rate"));
}

void ProducerWorksheetTest::stateAndCountyCascade()
{
    QFETCH(QString, backend);
    Opened o(backend);
    if (!o.db.isReady())
        return;
    // Three years are fewer than the five a rating needs. The label changes but printing stays
    // off, which is what the wait below looks for.
    QVERIFY(o.seed(RatingFixture::ratedYears().mid(0, 3)));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    QTRY_VERIFY(printItemsDisabled(*sheet) && sheet->history().text("suggested_rate") != QLatin1String("Rate"));
    // From here on the messages counted come from the choices in the header.
    messages.shown.clear();

    QVERIFY(chooseInHeader(*sheet, "state_code", "North Dakota"));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Reselect County"));
    QCOMPARE(messages.shown.first().text, QStringLiteral("You must reselect a county..."));
    QCOMPARE(messages.shown.first().icon, Messages::Icon::Information);
    QCOMPARE(sheet->is_state_cd, northDakota);
    // The old county code stays in the sheet and in the header after the state has changed. Just
    // the county's name is emptied, and the history rows are set to "000".
    QCOMPARE(sheet->is_county_cd, ratedCounty);
    QCOMPARE(sheet->header().getitemstring(1, "state_code"), northDakota);
    QCOMPARE(sheet->header().getitem(1, "county_name").toText(), QStringLiteral(""));
    // Emptied, not set to null: toText() might give an empty text for both, so this is asked
    // separately.
    QVERIFY(!sheet->header().getitem(1, "county_name").isNull());
    QCOMPARE(sheet->header().getitemstring(1, "county_code"), ratedCounty);
    QCOMPARE(columnOf(sheet->history(), "stat_code"), QStringList(3, northDakota));
    // "000" marks the three rows as having no county until one is chosen again.
    QCOMPARE(columnOf(sheet->history(), "county_code"), QStringList(3, "000"));
    QStringList counties = columnOf(*sheet->header().getchild("county_name"), "county_name");
    counties.sort();
    QCOMPARE(counties, QStringList({"Adams", "Cass"}));

    // A row inserted now takes the new state and the county code still held.
    sheet->ue_insertrow();
    QCOMPARE(sheet->history().getitemstring(4, "stat_code"), northDakota);
    // The new row copies the code still held, 099, and not the "000" of its neighbours, so for the
    // moment the rows disagree.
    QCOMPARE(sheet->history().getitemstring(4, "county_code"), ratedCounty);

    QVERIFY(chooseInHeader(*sheet, "county_name", "Cass"));
    // Choosing a county brings no further notice; the one counted is still from the state.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(sheet->is_county_cd, QStringLiteral("017"));
    QCOMPARE(sheet->header().getitemstring(1, "county_code"), QStringLiteral("017"));
    QCOMPARE(sheet->header().getitemstring(1, "county_name"), QStringLiteral("Cass"));
    // The choice overwrites the county in all four rows, the three with "000" and the inserted one
    // with 099.
    QCOMPARE(columnOf(sheet->history(), "county_code"), QStringList(4, "017"));
    QCOMPARE(columnOf(sheet->history(), "stat_code"), QStringList(4, northDakota));

    // The mailing state goes into the global for the next worksheet.
    QVERIFY(chooseInHeader(*sheet, "state_abbrev", "ND"));
    QCOMPARE(gs_state_abbrev, QStringLiteral("ND"));
    QCOMPARE(sheet->header().getchild("state_abbrev")->getitemstring(sheet->state_abbrev_row, "state_abbrev"),
             QStringLiteral("ND"));
    // The mailing state is an address, not the farm's place, so the crop rows keep their county.
    QCOMPARE(columnOf(sheet->history(), "county_code"), QStringList(4, "017"));
    QCOMPARE(messages.shown.size(), 1);
}

void ProducerWorksheetTest::identificationCarriedIntoRows()
{
    QFETCH(QString, backend);
    Opened o(backend);
    if (!o.db.isReady())
        return;
    QVERIFY(o.seed(RatingFixture::ratedYears().mid(0, 3)));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    QTRY_VERIFY(sheet->history().text("suggested_rate") != QLatin1String("Rate"));
    messages.shown.clear();

    // Leaving the header unchanged writes nothing.
    sheet->headerControl()->setFocus();
    sheet->historyControl()->setFocus();
    // Passing through the header without typing must not turn into a change, or closing would ask
    // to save for nothing.
    QVERIFY(!sheet->hasUnsavedChanges());

    typeInHeader(*sheet, "ssn_taxid", "999887777");
    // Leaving the header accepts the typed key and sends both the producer and the rows to the
    // database.
    sheet->historyControl()->setFocus();
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(sheet->is_ssn, QStringLiteral("999887777"));
    QCOMPARE(sheet->is_new_ssn, QStringLiteral("999887777"));
    QCOMPARE(columnOf(sheet->history(), "ssn_taxid"), QStringList(3, "999887777"));
    // Written in the open transaction, not committed.
    Connection &sqlca = o.db.connection();
    // Counted on the worksheet's own connection, which sees its uncommitted writes. Another
    // connection would not find them yet.
    QCOMPARE(count(sqlca, "producer_info WHERE ssn_taxid = '999887777'"), 1L);
    QCOMPARE(count(sqlca, "farm_info WHERE ssn_taxid = '999887777'"), 3L);
    // The three stored rows have changed their key; they were not copied under a new one.
    QCOMPARE(count(sqlca, "farm_info WHERE ssn_taxid = '111223333'"), 0L);
    // The buffers have nothing left to send, yet the worksheet still counts as unsaved on the next
    // line. The check on closing must therefore know about the open transaction and not rely on
    // the buffers alone.
    QVERIFY(!sheet->header().hasPendingChanges() && !sheet->history().hasPendingChanges());
    QVERIFY(sheet->hasUnsavedChanges());
    // The global still holds the key the worksheet was opened with; the edit stays inside this
    // sheet.
    QCOMPARE(gs_ssn_taxid, ssn);

    sheet->ue_insertrow();
    // A row inserted later takes the new key from the sheet, so it joins the same producer.
    QCOMPARE(sheet->history().getitemstring(4, "ssn_taxid"), QStringLiteral("999887777"));
}

void ProducerWorksheetTest::rowCommandsResetResultLabels()
{
    Opened o;
    QVERIFY(o.seed(RatingFixture::ratedYears().mid(0, 5)));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    QTRY_VERIFY(sheet->history().text("suggested_rate") != QLatin1String("Rate"));

    sheet->ue_insertrow();
    DataViewBuffer &rows = sheet->history();
    QCOMPARE(rows.rowcount(), 6L);
    // The new row is the last one and becomes the current one, with the cursor in its year, so the
    // operator can type at once.
    QCOMPARE(rows.getrow(), 6L);
    QCOMPARE(rows.getcolumnname(), QStringLiteral("year"));
    QCOMPARE(rows.getitemstring(6, "ssn_taxid"), ssn);
    QCOMPARE(rows.getitemstring(6, "stat_code"), southDakota);
    QCOMPARE(rows.getitemstring(6, "county_code"), ratedCounty);
    QCOMPARE(rows.getitemstring(6, "crop_code"), QStringLiteral("041"));
    // The year is null, not 0: key, state, county and crop are filled in, while the year is left
    // to the operator.
    QVERIFY(rows.getitem(6, "year").isNull());
    QCOMPARE(rows.text("t_yield_t"), QStringLiteral(" T-Yield ="));
    // The reset texts are the bare captions with a leading blank. They differ from the "Rate"
    // shown before the first rating, so waiting for a text other than "Rate" would succeed on them
    // too.
    QCOMPARE(rows.text("suggested_rate"), QStringLiteral(" Rate ="));

    // Typing starts in the year; Tab and Enter move through the row.
    QWidget *grid = sheet->historyControl()->tableView();
    QVERIFY(grid->hasFocus());
    typeIntoFocus("1995");
    // The focus widget is asked for again before each key, because an editor may open or close as
    // the cursor moves.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeIntoFocus("1250");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(rows.getitemstring(6, "year"), QStringLiteral("1995"));
    // 1250 comes back as 1250.00: leaving the cell accepts the text and gives it two decimals.
    QCOMPARE(rows.getitemstring(6, "liability"), QStringLiteral("1250.00"));

    // A marker text, so that the reset after the deletion can be told from the one the insertion
    // made.
    rows.setText("suggested_rate", "shown");
    // Row 2 is 1991. The five seeded years 1990 to 1994 and the typed 1995 less this one are the
    // five compared below.
    rows.setrow(2);
    sheet->ue_deleterow();
    QCOMPARE(rows.rowcount(), 5L);
    QCOMPARE(rows.getcolumnname(), QStringLiteral("year"));
    QCOMPARE(rows.text("suggested_rate"), QStringLiteral(" Rate ="));
    QCOMPARE(columnOf(rows, "year"), QStringList({"1990", "1992", "1993", "1994", "1995"}));

    // No current row: nothing is deleted, the labels are reset all the same.
    for (int i = 0; i < 5; ++i)
        sheet->ue_deleterow();
    QCOMPARE(rows.rowcount(), 0L);
    // The marker again: the label can return to its caption only if the command resets it without
    // a row to delete.
    rows.setText("t_yield_t", "shown");
    sheet->ue_deleterow();
    QCOMPARE(rows.text("t_yield_t"), QStringLiteral(" T-Yield ="));
    QVERIFY(messages.shown.isEmpty());
}

void ProducerWorksheetTest::tabLeavesTheHeaderForTheRows()
{
    Opened o;
    QVERIFY(o.seed(RatingFixture::ratedYears().mid(0, 3)));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    // Typing nothing is a way to put the cursor into this field, the last stop before the contract
    // number.
    typeInHeader(*sheet, "agency_cd", "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab moves through the header in its order up to the contract number...
    QCOMPARE(sheet->header().getcolumnname(), QStringLiteral("contract_number"));
    typeIntoFocus("C-77");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // ...and from there on into the crop history, taking the entry along.
    QCOMPARE(sheet->header().getitemstring(1, "contract_number"), QStringLiteral("C-77"));
    // The focus goes to the grid itself and not to the frame around it, so the next key already
    // reaches a cell.
    QCOMPARE(QApplication::focusWidget(), sheet->historyControl()->tableView());
    // Leaving the header by Tab writes the change as a click into the rows would. It is counted on
    // the sheet's own connection, so this says nothing about a commit.
    QCOMPARE(count(o.db.connection(), "producer_info WHERE contract_number = 'C-77'"), 1L);
    QVERIFY(messages.shown.isEmpty());
}

void ProducerWorksheetTest::calculationWindowFollowsTheWorksheet()
{
    Opened o;
    QVERIFY(o.seed(RatingFixture::ratedYears()));
    RecordingMessages messages;
    // Watched through a QPointer because the test closes the sheet at its end.
    QPointer<w_producer_farm_info> sheet = o.open();
    // The calculation can be shown once the first rating is done, and printable() turns true with
    // it.
    QTRY_VERIFY(sheet->printable());
    // Posted as the menu would do it, so the command runs from the event loop and the window has
    // to be waited for.
    QVERIFY(sheet->post("ue_show_calculation"));
    QTRY_VERIFY(CalculationWindow::of(sheet));
    QPointer<CalculationWindow> window = CalculationWindow::of(sheet);
    QVERIFY2(window->document()->toPlainText().contains(QLatin1String("rounded to 121")),
             qPrintable(window->document()->toPlainText()));
    // It is named after the producer and the key, as the worksheet is.
    QCOMPARE(window->windowTitle(), "Calculation for Jane Doe (SSN or tax ID 111223333, state 46, county 099)");
    QVERIFY(window->document()->toPlainText().startsWith(window->windowTitle()));

    // The next recalculation, of a county without rates, is shown in the same window.
    QVERIFY(chooseInHeader(*sheet, "county_name", "Moody"));
    // Choosing the county does not rate by itself; the new result needs this call.
    sheet->ue_recalc();
    QTRY_COMPARE(sheet->history().text("suggested_rate"), missingRatesText);
    QVERIFY(sheet->post("ue_show_calculation"));
    // Moody has no rates, so the lookup finds no row, and the page says so in the window opened
    // before.
    QTRY_VERIFY(window->document()->toPlainText().contains(QLatin1String("no row")));
    QCOMPARE(CalculationWindow::of(sheet), window.data());
    QVERIFY(sheet->is_county_cd != ratedCounty);
    // The heading takes the county now chosen, not the one the window was opened with.
    QCOMPARE(window->windowTitle(), QStringLiteral("Calculation for Jane Doe (SSN or tax ID 111223333, state 46, "
                                                   "county %1)")
                                        .arg(sheet->is_county_cd));

    // It closes with its worksheet.
    sheet->ue_close();
    // Deleted or merely hidden, both count as closed.
    QTRY_VERIFY(window.isNull() || !window->isVisible());
}

void ProducerWorksheetTest::printItemsFollowTheLastRecalculation()
{
    Opened o;
    QVERIFY(o.seed(RatingFixture::ratedYears()));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    QTRY_VERIFY(printItemsEnabled(*sheet));
    // Records each request with its arguments, the printout first and the output second. The sheet
    // only asks for the printing, so no printer is needed here.
    QSignalSpy printed(sheet, &ProducerWorksheet::printRequested);
    sheet->ue_printwragre();
    sheet->ue_print();
    sheet->ue_pdfwragre();
    // The first rating has enabled the commands, so each of the three calls sends one request.
    QCOMPARE(printed.size(), 3);
    QCOMPARE(printed.at(0).at(0).value<ProducerWorksheet::Printout>(), ProducerWorksheet::Printout::WrittenAgreement);
    QCOMPARE(printed.at(1).at(0).value<ProducerWorksheet::Printout>(), ProducerWorksheet::Printout::WorkSheet);
    QCOMPARE(printed.at(1).at(1).value<ProducerWorksheet::Output>(), ProducerWorksheet::Output::Printer);
    QCOMPARE(printed.at(2).at(1).value<ProducerWorksheet::Output>(), ProducerWorksheet::Output::Pdf);

    // Moved to a county without rates: the rate line says so, printing stops,
    // the T-yield and APH of the last rating stay.
    QVERIFY(chooseInHeader(*sheet, "county_name", "Moody"));
    QCOMPARE(sheet->is_county_cd, unratedCounty);
    QVERIFY(sheet->post("ue_recalc"));
    QTRY_COMPARE(sheet->history().text("suggested_rate"), missingRatesText);
    // The sheet had been printable a moment ago, so a failed rating must take that back; otherwise
    // a print would pair the new county with old figures.
    QVERIFY(printItemsDisabled(*sheet));
    QCOMPARE(sheet->history().text("t_yield_t"), QStringLiteral("1999 T-Yield = 100"));
    QCOMPARE(sheet->history().text("aph_t"), QStringLiteral("121"));
    sheet->ue_print();
    sheet->ue_printwragre();
    sheet->ue_previewprint();
    // The count stays at 3: the commands check for themselves whether the sheet is printable and
    // do not rely on a disabled menu item.
    QCOMPARE(printed.size(), 3);

    // Back in the rated county the next recalculation enables them again.
    QVERIFY(chooseInHeader(*sheet, "county_name", "Minnehaha"));
    sheet->ue_recalc();
    QTRY_VERIFY(printItemsEnabled(*sheet));
    // The same years in the same county give the same text as the first rating, so the failed one
    // has left no trace in it.
    QCOMPARE(sheet->history().text("suggested_rate"), ratedText);
}

// Two speeds for the same names, so the choice must not depend on how fast the keys follow each
// other. The blank inside each name matters too, as a combo box can take it as a command to open
// its list.
void ProducerWorksheetTest::typingPicksTheFarmingState_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("gapMs"); // between two keys, as a clerk types
    QTest::addColumn<QString>("state");

    QTest::newRow("South Dakota at 60 ms") << "South Dakota" << 60 << southDakota;
    QTest::newRow("South Dakota at 150 ms") << "South Dakota" << 150 << southDakota;
    QTest::newRow("North Dakota at 60 ms") << "North Dakota" << 60 << northDakota;
    QTest::newRow("North Dakota at 150 ms") << "North Dakota" << 150 << northDakota;
    // Seven characters are enough. Up to "South " both Carolina and Dakota fit, and the C settles
    // it.
    QTest::newRow("South Carolina") << "South C" << 100 << QStringLiteral("45");
}

void ProducerWorksheetTest::typingPicksTheFarmingState()
{
    QFETCH(QString, typed);
    QFETCH(int, gapMs);
    QFETCH(QString, state);
    Opened o;
    // The Carolinas come first in the list and share the Dakotas' first words.
    QVERIFY(o.seed(RatingFixture::ratedYears().mid(0, 3)) && o.db.exec("INSERT INTO st_cnty VALUES ('45', 'South "
                                                                       "Carolina', '001', 'Abbeville')")
            && o.db.exec("INSERT INTO st_cnty VALUES ('37', 'North Carolina', '001', 'Alamance')"));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    // The first rating must be over before typing starts, so that its messages can be cleared and
    // do not mix with the ones counted below.
    QTRY_VERIFY(sheet->history().text("suggested_rate") != QLatin1String("Rate"));
    messages.shown.clear();

    // The cursor in Farming State, the state typed in as it comes.
    sheet->headerControl()->setFocus();
    // Moves the cursor to the field without typing, so the first key typed is the first the field
    // sees.
    sheet->header().setcolumn("state_code");
    for (const QChar key : typed)
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1(), {}, gapMs);
    // The cast gives null if the field has no combo box open, and the next line reports that.
    auto *combo = qobject_cast<QComboBox *>(sheet->headerControl()->activeEditor());
    QVERIFY(combo);
    QVERIFY2(!combo->view()->isVisible(), "a space opened the list");
    QTest::keyClick(combo, Qt::Key_Tab);
    // Tab accepts the entry; the code belonging to the name is what gets stored.
    QCOMPARE(sheet->header().getitemstring(1, "state_code"), state);
    QCOMPARE(sheet->is_state_cd, state);
    // One notice for the whole word. While "South Dakota" is typed the list may stand on South
    // Carolina for a time, and such a passing match must not run the state change.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Reselect County"));
}

void ProducerWorksheetTest::reselectingTheFarmingStateRunsTheBranch()
{
    Opened o;
    QVERIFY(o.seed(RatingFixture::ratedYears().mid(0, 3)));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    QTRY_VERIFY(sheet->history().text("suggested_rate") != QLatin1String("Rate"));
    messages.shown.clear();

    // South Dakota picked again from the open list.
    DataViewFormView *view = sheet->headerControl()->formView();
    // A real click on the field of row 1, because the list has to be opened and used as with the
    // mouse and keys, not set through the buffer.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->fieldRect(1, "state_code").center());
    auto *combo = qobject_cast<QComboBox *>(view->activeEditor());
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("South Dakota"));
    // Alt+Down opens the list of a combo box without moving to another entry.
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(combo->view()->isVisible());
    // Enter in the open list picks the entry it stands on, which is South Dakota again.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    QTest::keyClick(combo, Qt::Key_Tab);

    // The value has not changed, yet the choice counts. A test for a changed value in the header
    // would miss it and skip the notice.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown.first().title, QStringLiteral("Reselect County"));
    QCOMPARE(sheet->header().getitem(1, "county_name").toText(), QStringLiteral(""));
    QCOMPARE(columnOf(sheet->history(), "stat_code"), QStringList(3, southDakota));
    // The state in the rows is the same as before, but the county is set back to "000" as after a
    // real change.
    QCOMPARE(columnOf(sheet->history(), "county_code"), QStringList(3, "000"));

    // Passing through the field without picking changes nothing.
    messages.shown.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->fieldRect(1, "state_code").center());
    QVERIFY(qobject_cast<QComboBox *>(view->activeEditor()));
    QTest::keyClick(view->activeEditor(), Qt::Key_Tab);
    // Opening the editor and leaving it by Tab is not a choice, so the county must not be asked
    // for again.
    QVERIFY(messages.shown.isEmpty());
}

void ProducerWorksheetTest::worksheetCarriesItsIcon()
{
    Opened o;
    QVERIFY(o.seed(RatingFixture::ratedYears().mid(0, 3)));
    RecordingMessages messages;
    w_producer_farm_info *sheet = o.open();
    // An icon whose file cannot be loaded gives a null pixmap, so this checks the picture and not
    // just that an icon was set.
    QVERIFY(!sheet->windowIcon().pixmap(32).isNull());
    // A widget without its own icon shows the application's, so the keys must differ to prove that
    // the sheet has one of its own.
    QVERIFY(sheet->windowIcon().cacheKey() != QApplication::windowIcon().cacheKey());
    // The frame around the sheet draws the title bar, so it has to carry the same icon.
    QCOMPARE(qobject_cast<QWidget *>(sheet->parent())->windowIcon().cacheKey(), sheet->windowIcon().cacheKey());
}

// Makes the main() that creates the application and runs the private slots in their declared
// order. The moc file is included after it because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same unit.
QTEST_MAIN(ProducerWorksheetTest)
#include "tst_ProducerWorksheet.moc"
