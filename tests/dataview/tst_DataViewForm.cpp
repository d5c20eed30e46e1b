/*
 * Drives the form presentation of a data view end to end: a test fills a DataViewBuffer, hands it
 * to a DataViewDriver with Presentation::Form, and compares what the view lays out, scrolls and
 * paints with what the buffer holds. The buffer is the shared state, since program calls such as
 * scrolltorow and user input sent through the driver both show up in it. Buffer rows count from 1,
 * and insertrow(0) appends. The driver refers to the buffer, so the buffer is declared first, and
 * driver.ready is checked before any geometry is read.
 */
#include "DataViewDriver.h"
#include "dataview/DataViewFormView.h"
#include "data/Definitions.h"

#include <QScrollBar>

using Presentation = DataViewDriver::Presentation;

class DataViewFormTest : public QObject
{
    Q_OBJECT

private slots:
    void blocksInTabOrder_data();
    void blocksInTabOrder();
    void manyRowsDrawnVirtually();
    void pageKeysMoveThroughManyRows();
    void highlightAndRedShow();

private:
    static std::unique_ptr<DataViewBuffer> producers(long count);
};

namespace {

// The casts are unchecked, so this is only valid for a driver built with Presentation::Form. The
// reference points into the driver's widget and must not outlive the driver.
DataViewFormView &viewOf(const DataViewDriver &driver)
{
    return *static_cast<DataViewForm &>(*driver.widget).formView();
}

// Placements name a field by its index in the definition, so the buffer has to use the same
// definition as the view. The result keeps the order of the placements, which is what
// blocksInTabOrder compares.
QStringList placedFields(const DataViewFormView &view, const DataViewBuffer &buffer)
{
    QStringList names;
    for (const DataViewFormLayout::Placement &placed : view.formLayout().placements())
        names << buffer.definition().fields.at(placed.field).name;
    return names;
}

} // namespace

// Gives the state list behind state_code one entry, code 46, before the producers that refer to it
// are added. The caller owns the buffer and keeps it alive for as long as a driver shows it.
std::unique_ptr<DataViewBuffer> DataViewFormTest::producers(long count)
{
    auto buffer = std::make_unique<DataViewBuffer>(Definitions::d_select_producer());
    DataViewBuffer *states = buffer->getchild("state_code");
    states->insertrow(0);
    states->setitem(1, "state_code", "46");
    states->setitem(1, "state_name", "South Dakota");
    for (long i = 1; i <= count; ++i) {
        const long row = buffer->insertrow(0);
        buffer->setitem(row, "first_name", QStringLiteral("First%1").arg(i));
        buffer->setitem(row, "last_name", QStringLiteral("Last%1").arg(i));
        // The loop number keeps the tax ids distinct and nine digits long: row 1 gets 500000001,
        // row 100000 gets 500100000.
        buffer->setitem(row, "ssn_taxid", QString::number(500000000 + i));
        buffer->setitem(row, "state_code", "46");
        buffer->setitem(row, "county_name", "Minnehaha");
    }
    return buffer;
}

void DataViewFormTest::blocksInTabOrder_data()
{
    QTest::addColumn<std::shared_ptr<const DataViewDefinition>>("definition");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("fields");
    const QStringList producer = {"first_name",   "last_name", "company_name", "ssn_taxid",
                                  "state_code",   "county_name", "address",    "city",
                                  "zip_code",     "state_abbrev", "agency_cd", "contract_number"};
    const QStringList list = {"first_name", "last_name", "company_name", "ssn_taxid", "state_code", "county_name"};
    const QStringList agency = {"agency_nm",  "agency_cd",    "agency_address", "agency_city",
                                "agency_zip", "agency_state", "agency_ph"};
    // Each definition runs once narrow and once wide with the same expected order, so the order
    // may not depend on how the fields wrap. Only 1200 reaches the side-by-side check at the end
    // of the test.
    for (int width : {320, 1200}) {
        QTest::addRow("producer, %d", width) << Definitions::d_producer_info() << width << producer;
        QTest::addRow("producer list, %d", width) << Definitions::d_select_producer() << width << list;
        QTest::addRow("agency, %d", width) << Definitions::d_agency_info() << width << agency;
    }
}

void DataViewFormTest::blocksInTabOrder()
{
    QFETCH(std::shared_ptr<const DataViewDefinition>, definition);
    QFETCH(int, width);
    QFETCH(QStringList, fields);
    DataViewBuffer buffer(definition);
    buffer.insertrow(0);
    DataViewDriver driver(buffer, Presentation::Form, QSize(width, 500));
    QVERIFY(driver.ready);
    const DataViewFormView &view = viewOf(driver);
    QCOMPARE(placedFields(view, buffer), fields);

    // Captions are never cut, nothing overlaps, and what does not fit the
    // width can be scrolled to.
    const QFontMetrics metrics = view.fontMetrics();
    const QList<DataViewFormLayout::Placement> &placements = view.formLayout().placements();
    for (const DataViewFormLayout::Placement &placed : placements) {
        const QString &caption = definition->fields.at(placed.field).caption;
        QVERIFY2(placed.caption.width() >= metrics.horizontalAdvance(caption), qPrintable(caption));
        QVERIFY(placed.caption.height() >= metrics.height());
        QVERIFY(placed.value.height() >= metrics.height());
        // Caption and value are joined into one rectangle per field, so a caption running into a
        // neighbour's value counts as an overlap too. The address comparison skips the placement
        // itself, which would always intersect.
        for (const DataViewFormLayout::Placement &other : placements) {
            if (&other != &placed)
                QVERIFY(!placed.value.united(placed.caption).intersects(other.value.united(other.caption)));
        }
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the strict
        // comparison: in a block 60 high the lowest value may end at 59.
        QVERIFY(placed.value.bottom() < view.formLayout().blockHeight());
    }
    // Negative when the block is narrower than the viewport. A block of 500 in a viewport of 300
    // needs a scroll range of 200; a block of 700 in 1180 gives -480, which is clamped to 0.
    const int hiddenWidth = view.formLayout().blockWidth() - view.viewport()->width();
    QCOMPARE(view.horizontalScrollBar()->maximum(), std::max(0, hiddenWidth));
    if (width > 1000) {
        QVERIFY(hiddenWidth <= 0);
        QVERIFY(placements.at(1).caption.top() == placements.at(0).caption.top()); // pairs side by side
    }
}

void DataViewFormTest::manyRowsDrawnVirtually()
{
    const auto few = producers(10);
    DataViewDriver small(*few, Presentation::Form);
    QVERIFY(small.ready);
    // The baseline for the large form: if blocks were widgets of their own, 100000 rows would
    // raise this count.
    const qsizetype widgetsForFewRows = small.window.findChildren<QWidget *>().size();

    const auto many = producers(100000);
    DataViewDriver large(*many, Presentation::Form);
    QVERIFY(large.ready);
    const DataViewFormView &view = viewOf(large);
    QCOMPARE(large.window.findChildren<QWidget *>().size(), widgetsForFewRows);

    // The division drops a partly visible block, so one is added back: a viewport of 500 with
    // blocks of 120 shows 4 whole blocks and part of a fifth, which makes 5.
    const long inSight = view.viewport()->height() / view.formLayout().blockHeight() + 1;
    // The image is not needed here. The call makes the view paint, and view.paintedRows() is read
    // afterwards for the first and last row drawn.
    large.paintedRows();
    QCOMPARE(view.paintedRows().first, 1L);
    QVERIFY(view.paintedRows().second <= inSight);
    QVERIFY(view.paintedRows().second > 1);

    many->scrolltorow(100000);
    large.paintedRows();
    QCOMPARE(view.paintedRows().second, 100000L);
    // Last minus first is one less than the number of rows, so with 5 in sight rows 99996 to
    // 100000 pass with a difference of 4.
    QVERIFY(view.paintedRows().second - view.paintedRows().first < inSight);
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // A click lands on the block drawn under the pointer, deep in the list.
    large.click(99998, "ssn_taxid");
    QCOMPARE(many->getclickedrow(), 99998L);
    QCOMPARE(many->getrow(), 99998L);
    // A click in this list moves the row but opens no editor, which is also why the widget count
    // below can still equal the baseline.
    QVERIFY(!large.widget->activeEditor());
    QCOMPARE(large.window.findChildren<QWidget *>().size(), widgetsForFewRows);
}

void DataViewFormTest::pageKeysMoveThroughManyRows()
{
    const auto many = producers(100000);
    DataViewDriver driver(*many, Presentation::Form);
    QVERIFY(driver.ready);
    const DataViewFormView &view = viewOf(driver);
    // Whole blocks only, unlike the count in manyRowsDrawnVirtually: with 4 of them, Page Down
    // goes from row 1 to row 5.
    const long perPage = view.viewport()->height() / view.formLayout().blockHeight();
    QVERIFY(perPage >= 1);
    many->setrow(1);
    driver.widget->setFocus();

    driver.press(Qt::Key_PageDown);
    QCOMPARE(many->getrow(), 1 + perPage);
    driver.press(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(many->getrow(), 100000L);
    // Moving the current row must also scroll it into view; the buffer's row number alone would
    // not show that.
    QVERIFY(view.viewport()->rect().contains(driver.widget->fieldRect(100000, "first_name")));
    driver.press(Qt::Key_Up);
    QCOMPARE(many->getrow(), 99999L);
    driver.press(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(many->getrow(), 1L);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

void DataViewFormTest::highlightAndRedShow()
{
    // The crop history as a form: one block per crop year.
    DataViewBuffer buffer(Definitions::d_farm_info());
    for (int year : {1997, 1998, 1999}) {
        const long row = buffer.insertrow(0);
        buffer.setitem(row, "year", std::int32_t(year));
        buffer.setitem(row, "liability", Decimal(100));
        // Only row 2 gets a negative premium, so rows 1 and 3 serve as the counterexamples for
        // red.
        buffer.setitem(row, "premium", Decimal(row == 2 ? -25 : 25));
    }
    DataViewDriver driver(buffer, Presentation::Form, QSize(1000, 600));
    QVERIFY(driver.ready);
    const DataViewFormView &view = viewOf(driver);
    const QColor highlight = view.palette().color(QPalette::Highlight);
    // Placements describe the first block, so later rows are reached by adding whole block
    // heights: with blocks of 100, row 3 lies 200 lower. That holds only while the view is not
    // scrolled. The sample is taken two pixels left of the caption to miss its text, and every
    // call paints afresh to catch the latest selection.
    const auto highlighted = [&](long row) {
        const QRect caption = view.formLayout().placements().first().caption;
        const QPoint corner = caption.topLeft() + QPoint(0, (row - 1) * view.formLayout().blockHeight());
        return driver.paintedRows().pixelColor(corner.x() - 2, corner.y()) == highlight;
    };

    QImage painted = driver.paintedRows();
    QVERIFY(DataViewDriver::redPixels(painted, driver.widget->fieldRect(2, "premium")) > 0);
    QCOMPARE(DataViewDriver::redPixels(painted, driver.widget->fieldRect(1, "premium")), 0);
    QCOMPARE(DataViewDriver::redPixels(painted, driver.widget->fieldRect(2, "liability")), 0);

    QVERIFY(!highlighted(1) && !highlighted(2) && !highlighted(3));
    buffer.selectrow(2, true);
    QVERIFY(!highlighted(1) && highlighted(2) && !highlighted(3));
    // Row 0 stands for all rows, so this clears the selection without naming row 2.
    buffer.selectrow(0, false);
    QVERIFY(!highlighted(2));
}

QTEST_MAIN(DataViewFormTest)
#include "tst_DataViewForm.moc"
