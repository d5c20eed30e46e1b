/*
 * Checks the grid presentation as three parts fed by one DataViewBuffer: the table of rows, the
 * summary line beneath it and the footer captions. Tests change the buffer directly or type
 * through the DataViewDriver, then read the result from the model, the summary line, the labels or
 * painted pixels. Buffer rows count from 1 while model rows count from 0, so row 250 of the buffer
 * is index 249 in the table. The buffer is declared before the driver that shows it, and
 * driver.ready is checked before the widgets are used.
 */
#include "DataViewDriver.h"
#include "dataview/DataViewModel.h"
#include "dataview/DataViewSummaryLine.h"
#include "dataview/DataViewTableView.h"
#include "dataview/DataViewTextBand.h"
#include "data/Definitions.h"
#include "RecordingMessages.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

using Presentation = DataViewDriver::Presentation;

class DataViewGridTest : public QObject
{
    Q_OBJECT

private slots:
    void headingsAndHiddenColumns();
    void cellsShowDisplayFormats_data();
    void cellsShowDisplayFormats();
    void dropDownShowsName();
    void totalsFollowTheRows();
    void summaryStaysUnderItsColumns();
    void footerCaptions();
    void followsTheBuffer();
    void highlightShows();
};

namespace {

// An unchecked cast, valid only for a driver built with Presentation::Grid.
DataViewGrid &gridOf(const DataViewDriver &driver)
{
    return static_cast<DataViewGrid &>(*driver.widget);
}

// Walks the header in visual order and maps each position back to its model column, so the list
// reads as the user sees it even if columns were moved. Hidden columns still count as sections and
// have to be skipped.
QStringList shownHeadings(const DataViewTableView &table)
{
    QStringList headings;
    const QHeaderView *header = table.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!table.isColumnHidden(column))
            headings << table.model()->headerData(column, Qt::Horizontal).toString();
    }
    return headings;
}

// Appends one crop year. Amounts are passed as text so that fractions stay exact decimals, and an
// empty yield leaves the row without a production.
void addYear(DataViewBuffer &buffer, int year, const QString &liability, const QString &acres, const QString &yield)
{
    const long row = buffer.insertrow(0);
    buffer.setitem(row, "year", std::int32_t(year));
    buffer.setitem(row, "liability", Decimal::fromString(liability));
    buffer.setitem(row, "acres_plt", Decimal::fromString(acres));
    buffer.setitem(row, "yield", Decimal::fromString(yield));
}

// The summary line and the rows share their horizontal coordinates.
QRect inSummaryCoordinates(const DataViewGrid &grid, const QRect &cell)
{
    // Goes through global coordinates because mapTo() would need one widget to be an ancestor of
    // the other. Only the position is translated; the size carries over.
    return QRect(grid.summaryLine()->mapFromGlobal(grid.rowArea()->mapToGlobal(cell.topLeft())), cell.size());
}

} // namespace

void DataViewGridTest::headingsAndHiddenColumns()
{
    DataViewBuffer buffer(Definitions::d_farm_info());
    // The buffer has no rows: the headings come from the definition alone.
    DataViewDriver driver(buffer, Presentation::Grid);
    QVERIFY(driver.ready);
    const DataViewTableView &table = *gridOf(driver).tableView();
    const QStringList all = {"Year", "Liability", "Premium", "Indemnity", "Acres Planted", "Yield", "Production"};
    QCOMPARE(shownHeadings(table), all);

    buffer.setVisible("premium", false);
    QStringList withoutPremium = all;
    withoutPremium.removeOne("Premium");
    QCOMPARE(shownHeadings(table), withoutPremium);
    buffer.setVisible("premium", true);
    QCOMPARE(shownHeadings(table), all);
    // The crop code is part of the definition but not among the headings at first, so showing it
    // adds a column beyond the original seven.
    buffer.setVisible("crop_code", true);
    QCOMPARE(shownHeadings(table).size(), all.size() + 1);
}

void DataViewGridTest::cellsShowDisplayFormats_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<CellValue>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    QTest::newRow("year") << "year" << CellValue(std::int32_t(1999)) << "1999" << false;
    QTest::newRow("money") << "liability" << CellValue(Decimal(1250)) << "$1,250.00" << false;
    // Negative money is shown in parentheses and red. The yield row further down shows that a
    // minus sign alone does not bring the colour: red belongs to the field's format.
    QTest::newRow("negative money") << "premium" << CellValue(Decimal(-25)) << "($25.00)" << true;
    QTest::newRow("negative indemnity") << "indemnity" << CellValue(Decimal::fromString("-0.5")) << "($0.50)"
                                        << true;
    QTest::newRow("acres") << "acres_plt" << CellValue(Decimal::fromString("1042.5")) << "1,042.50" << false;
    QTest::newRow("negative yield, no red in its format") << "yield" << CellValue(Decimal(-3)) << "-3.00" << false;
    // An empty value shows as empty text, not as $0.00.
    QTest::newRow("empty") << "premium" << CellValue() << "" << false;
}

void DataViewGridTest::cellsShowDisplayFormats()
{
    QFETCH(QString, field);
    QFETCH(CellValue, value);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    DataViewBuffer buffer(Definitions::d_farm_info());
    buffer.insertrow(0);
    // The value is stored before the driver exists, so this covers what the grid picks up when it
    // is built; followsTheBuffer covers later changes.
    QVERIFY(buffer.setitem(1, field, value));
    DataViewDriver driver(buffer, Presentation::Grid);
    QVERIFY(driver.ready);
    const DataViewModel &model = gridOf(driver).tableView()->dataViewModel();
    // Model index 0 is buffer row 1. The column is looked up by field name because hidden fields
    // and column order make a fixed number unreliable.
    const QModelIndex cell = model.index(0, model.fieldColumn(field));

    QCOMPARE(model.data(cell).toString(), shown);
    // If the model gives no colour, the conversion yields an invalid QColor, which is unequal to
    // red, so the same comparison serves both outcomes.
    QCOMPARE(model.data(cell, Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), red);
    // The model's colour role does not prove that the cell is painted that way, so the drawn
    // pixels are counted as well.
    const int redOnScreen = DataViewDriver::redPixels(driver.paintedRows(), driver.widget->fieldRect(1, field));
    QCOMPARE(redOnScreen > 0, red);
}

void DataViewGridTest::dropDownShowsName()
{
    // The producer list as a grid: the state shows by name, the code stays stored.
    DataViewBuffer buffer(Definitions::d_select_producer());
    DataViewBuffer *states = buffer.getchild("state_code");
    QVERIFY(states);
    // The display name comes from this child buffer; without the entry there would be no name to
    // show for code 46.
    states->insertrow(0);
    states->setitem(1, "state_code", "46");
    states->setitem(1, "state_name", "South Dakota");
    buffer.insertrow(0);
    buffer.setitem(1, "state_code", "46");
    DataViewDriver driver(buffer, Presentation::Grid);
    QVERIFY(driver.ready);
    const DataViewModel &model = gridOf(driver).tableView()->dataViewModel();
    const QModelIndex cell = model.index(0, model.fieldColumn("state_code"));
    QCOMPARE(model.data(cell).toString(), QStringLiteral("South Dakota"));
    // The edit role keeps the stored code, so display and data stay apart.
    QCOMPARE(model.data(cell, Qt::EditRole).toString(), QStringLiteral("46"));
}

void DataViewGridTest::totalsFollowTheRows()
{
    RecordingMessages messages;
    DataViewBuffer buffer(Definitions::d_farm_info());
    addYear(buffer, 1997, "100", "40", "12");
    addYear(buffer, 1998, "200", "10", "");
    addYear(buffer, 1999, "300", "20", "5");
    DataViewDriver driver(buffer, Presentation::Grid);
    QVERIFY(driver.ready);
    const DataViewSummaryLine &summary = *gridOf(driver).summaryLine();

    // 100 + 200 + 300 for the liability and 40 + 10 + 20 for the acres. Production is a sum of
    // products, 40 × 12 + 20 × 5 = 580, to which 1998 adds nothing as it has no yield.
    QCOMPARE(summary.textUnder("liability"), QStringLiteral("$600.00"));
    QCOMPARE(summary.textUnder("acres_plt"), QStringLiteral("70.00"));
    // Production counts only the rows with both acres and yield.
    QCOMPARE(summary.textUnder("production"), QStringLiteral("580.00"));
    // No row has a premium yet, and a total over nothing but empty values stays blank instead of
    // showing zero.
    QCOMPARE(summary.textUnder("premium"), QString());
    // Under the yield stands a text, not a sum; setText("aph_t") replaces it further down.
    QCOMPARE(summary.textUnder("yield"), QStringLiteral("APH"));
    QCOMPARE(summary.textUnder("year"), QString());

    // Completes the 1998 row: 10 × 8 adds 80 to 580. Tab leaves the field and so commits the
    // entry.
    driver.click(2, "yield");
    driver.type("8");
    driver.press(Qt::Key_Tab);
    QCOMPARE(summary.textUnder("production"), QStringLiteral("660.00"));
    // Row 2 goes from 200 to 1250, giving 100 + 1250 + 300 = 1650. Return commits and moves on to
    // the premium of the same row, which is where the next amount is typed without another click.
    driver.click(2, "liability");
    driver.type("1250");
    driver.press(Qt::Key_Return);
    QCOMPARE(summary.textUnder("liability"), QStringLiteral("$1,650.00"));
    driver.type("-7");
    driver.press(Qt::Key_Return); // premium takes negative amounts
    QCOMPARE(summary.textUnder("premium"), QStringLiteral("($7.00)"));
    QVERIFY(!summary.isRedUnder("premium")); // totals are never red
    QVERIFY(messages.shown.isEmpty());

    // Removes the 1997 row with its liability of 100, so 1650 becomes 1550.
    buffer.deleterow(1);
    QCOMPARE(summary.textUnder("liability"), QStringLiteral("$1,550.00"));
    buffer.setText("aph_t", "123");
    QCOMPARE(summary.textUnder("yield"), QStringLiteral("123"));
    // With no rows left the total goes blank again, as the premium's did at the start.
    buffer.reset();
    QCOMPARE(summary.textUnder("liability"), QString());
}

void DataViewGridTest::summaryStaysUnderItsColumns()
{
    DataViewBuffer buffer(Definitions::d_farm_info());
    addYear(buffer, 1999, "300", "20", "5");
    // Narrower than the columns together, so that the table has something to scroll sideways.
    DataViewDriver driver(buffer, Presentation::Grid, QSize(500, 300));
    QVERIFY(driver.ready);
    const DataViewGrid &grid = gridOf(driver);
    const QStringList underColumns = {"liability", "indemnity", "acres_plt", "yield", "production"};
    DataViewTableView &table = *grid.tableView();
    // Run again after each change of geometry; the label tells in the failure message which step
    // broke the alignment.
    const auto checkAligned = [&](const char *when) {
        for (const QString &field : underColumns) {
            const QRect cell = inSummaryCoordinates(grid, grid.fieldRect(1, field));
            // Left edges must match exactly. On the right, showGrid() counts as 0 or 1 and allows
            // that one pixel: a cell ending at 299 may have its total end at 299 or 300 with the
            // grid drawn, and only at 299 without it.
            const QRect under = grid.summaryLine()->rectUnder(field);
            // The cell leaves out the grid line at its right edge.
            const bool aligned = under.left() == cell.left() && under.right() >= cell.right()
                                 && under.right() <= cell.right() + table.showGrid();
            QVERIFY2(aligned,
                     qPrintable(QStringLiteral("%1 %2: cell %3+%4, summary %5+%6")
                                    .arg(when, field)
                                    .arg(cell.left())
                                    .arg(cell.width())
                                    .arg(under.left())
                                    .arg(under.width())));
        }
    };
    checkAligned("as built");
    // Widening an early column pushes the later ones to the right, so the check covers shifted
    // totals as well as the resized one.
    table.horizontalHeader()->resizeSection(table.dataViewModel().fieldColumn("liability"), 260);
    checkAligned("after a resize");
    QVERIFY(table.horizontalScrollBar()->maximum() > 0); // the narrow window scrolls sideways
    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    checkAligned("scrolled");
    // Every total is drawn where the line says.
    QVERIFY(grid.summaryLine()->rectUnder("production").right() <= grid.summaryLine()->width() + 1);
}

void DataViewGridTest::footerCaptions()
{
    DataViewBuffer buffer(Definitions::d_farm_info());
    DataViewDriver driver(buffer, Presentation::Grid);
    QVERIFY(driver.ready);
    const DataViewGrid &grid = gridOf(driver);
    QLabel *yield = grid.footer()->label("t_yield_t");
    QLabel *rate = grid.footer()->label("suggested_rate");
    // The labels are looked up by name, so both pointers are checked before anything reads them.
    QVERIFY(yield && rate);
    QCOMPARE(yield->text(), QStringLiteral("T-Yield = "));
    QCOMPARE(rate->text(), QStringLiteral("Rate"));
    // Below the summary line, one above the other.
    QVERIFY(yield->mapTo(&driver.window, QPoint()).y() > grid.summaryLine()->mapTo(&driver.window, QPoint()).y());
    // Both positions are mapped to the window, since y() alone is relative to each label's own
    // parent. Adding the height of the first label rules out any overlap.
    QVERIFY(rate->mapTo(&driver.window, QPoint()).y() >= yield->mapTo(&driver.window, QPoint()).y() + yield->height());
    for (QLabel *label : {yield, rate}) {
        QCOMPARE(label->font().pointSize(), 12);
        // The pixel near the corner lies outside the text and shows the label's background.
        QCOMPARE(label->grab().toImage().pixelColor(1, 1), QColor(192, 192, 192));
    }

    buffer.setText("suggested_rate", " Rate =");
    QCOMPARE(rate->text(), QStringLiteral(" Rate ="));
    buffer.setVisible("t_yield_t", false);
    // isHidden() is about the label itself, while isVisible() on the other one also needs every
    // parent to be shown.
    QVERIFY(yield->isHidden());
    QVERIFY(rate->isVisible());
}

void DataViewGridTest::followsTheBuffer()
{
    DataViewBuffer buffer(Definitions::d_farm_info());
    // 300 rows, years 1000 to 1299, are more than the viewport holds, so scrolling to row 250
    // really has to move the table.
    for (int year = 1000; year < 1300; ++year)
        addYear(buffer, year, "1", "1", "1");
    DataViewDriver driver(buffer, Presentation::Grid);
    QVERIFY(driver.ready);
    const DataViewTableView &table = *gridOf(driver).tableView();
    const DataViewModel &model = table.dataViewModel();

    buffer.scrolltorow(250);
    QCOMPARE(table.currentIndex().row(), 249);
    QVERIFY(table.viewport()->rect().contains(driver.widget->fieldRect(250, "year")));
    // Moves the current cell sideways within the row that scrolltorow made current.
    buffer.setcolumn("acres_plt");
    QCOMPARE(table.currentIndex().column(), model.fieldColumn("acres_plt"));

    const long added = buffer.insertrow(0);
    // The new row is number 301, index 300 in the model. Row and column are set separately, and
    // only both together put the cursor on the year of the new row.
    buffer.scrolltorow(added);
    buffer.setcolumn("year");
    QCOMPARE(model.rowCount(), 301);
    QCOMPARE(table.currentIndex(), model.index(300, model.fieldColumn("year")));
    // The cursor is where the program put it: typing starts the crop year.
    driver.widget->setFocus();
    driver.type("2001");
    driver.press(Qt::Key_Tab);
    // Compared as an optional, so an empty item fails the test instead of passing for some number.
    QCOMPARE(buffer.getitem(added, "year").toInteger(), std::optional<std::int32_t>(2001));

    // Year 1000 goes and the rows behind it move up, so the first model row now shows 1001. Column
    // 0 is the year.
    buffer.deleterow(1);
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("1001"));
    buffer.reset();
    QCOMPARE(model.rowCount(), 0);
}

void DataViewGridTest::highlightShows()
{
    DataViewBuffer buffer(Definitions::d_farm_info());
    for (int year : {1997, 1998, 1999})
        addYear(buffer, year, "1", "1", "1");
    DataViewDriver driver(buffer, Presentation::Grid);
    QVERIFY(driver.ready);
    const QColor highlight = driver.widget->rowArea()->palette().color(QPalette::Highlight);
    // Each call paints again, so it sees the selection as it is at that moment. The tolerance of
    // less than 12 per colour channel lets the lighter current cell count as highlighted.
    const auto highlighted = [&](long row) {
        const QRect cell = driver.widget->fieldRect(row, "year");
        // Inside the cell, clear of the current cell's focus frame; the
        // current cell's highlight is a shade lighter.
        const QColor painted = driver.paintedRows().pixelColor(cell.left() + 4, cell.top() + 4);
        return std::abs(painted.red() - highlight.red()) < 12 && std::abs(painted.green() - highlight.green()) < 12
               && std::abs(painted.blue() - highlight.blue()) < 12;
    };
    QVERIFY(!highlighted(1) && !highlighted(2) && !highlighted(3));
    buffer.selectrow(2, true);
    QVERIFY(!highlighted(1) && highlighted(2) && !highlighted(3));
    // Row 0 addresses all rows, for selecting here and for clearing below.
    buffer.selectrow(0, true);
    QVERIFY(highlighted(1) && highlighted(2) && highlighted(3));
    buffer.selectrow(0, false);
    QVERIFY(!highlighted(1) && !highlighted(2) && !highlighted(3));
}

QTEST_MAIN(DataViewGridTest)
#include "tst_DataViewGrid.moc"
