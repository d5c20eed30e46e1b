// What a screen reader reads of the data view controls: the producer list as
// a table of its captions and shown texts, a form the operator types into as
// labelled editable texts, the grid as a table; focused only where the
// keyboard is.
#include "DataViewDriver.h"
#include "dataview/DataViewFormView.h"
#include "dataview/DataViewTableView.h"
#include "data/Definitions.h"

#include <QAccessible>

// The test slots share no state: each builds its own buffer, driver and window, so they can run
// alone or in any order.
class DataViewAccessibleTest : public QObject
{
    Q_OBJECT

private slots:
    void listIsATable();
    void formFieldsAreLabelledTexts();
    void gridCellFocusedOnlyWithTheKeyboard();
};

namespace {

// Qt keeps the interface it hands out and returns the same one while the widget lives, so callers
// must not delete it and may ask again freely. It can be null for a widget with no interface.
QAccessibleInterface *of(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

void DataViewAccessibleTest::listIsATable()
{
    auto buffer = std::make_unique<DataViewBuffer>(Definitions::d_select_producer());
    DataViewBuffer *states = buffer->getchild("state_code");
    // The code-to-name list has to hold 46 before the state column can read as a name; the
    // producer rows below store the code alone.
    states->insertrow(0);
    states->setitem(1, "state_code", "46");
    states->setitem(1, "state_name", "South Dakota");
    for (const char *name : {"Jane", "John", "Ann"}) {
        // Inserting at 0 appends and returns the new row number, counted from 1: Jane is row 1,
        // John row 2, Ann row 3.
        const long row = buffer->insertrow(0);
        buffer->setitem(row, "first_name", QString::fromLatin1(name));
        buffer->setitem(row, "last_name", QStringLiteral("Doe"));
        buffer->setitem(row, "state_code", "46");
    }
    // The driver takes the buffer over here, which leaves the local pointer null; from now on the
    // rows are reached through driver.buffer.
    DataViewDriver driver(std::move(buffer), DataViewDriver::Presentation::Form);
    QVERIFY(driver.ready);
    driver.widget->setAccessibleName(QStringLiteral("Producers"));
    // The cast is unchecked and holds because the Form presentation makes the driver create a
    // DataViewForm.
    auto *view = static_cast<DataViewForm *>(driver.widget)->formView();
    QAccessibleInterface *list = of(view);
    QCOMPARE(list->role(), QAccessible::Table);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Producers"));
    QAccessibleTableInterface *table = list->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 3);
    QStringList captions;
    for (int column = 0; column < table->columnCount(); ++column)
        captions << table->columnDescription(column);
    QCOMPARE(captions, QStringList({"First Name", "Last Name", "Company Name", "Ssn Taxid", "State Name", "County Name"}));
    // Accessible rows and columns count from 0 while buffer rows count from 1, so cell (1, 0) is
    // John in buffer row 2.
    QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("John"));
    // The state reads by its name, as shown.
    QCOMPARE(table->cellAt(1, 4)->text(QAccessible::Name), QStringLiteral("South Dakota"));
    QCOMPARE(table->cellAt(1, 0)->role(), QAccessible::Cell);
    // Children are numbered row by row across the six columns, with no header cells in the count:
    // row 2, column 1 is child 13.
    QCOMPARE(list->indexOfChild(table->cellAt(2, 1)), 2 * 6 + 1);

    // The row the cursor is on has the focus.
    driver.buffer.setrow(2);
    // Setting a row without a column is enough here: the focus is expected on the first cell of
    // buffer row 2, which is table row 1.
    QCOMPARE(list->focusChild(), table->cellAt(1, 0));
    QVERIFY(table->cellAt(1, 0)->state().focused);
    QVERIFY(!table->cellAt(0, 0)->state().focused);
    // Rows that go take their cells along.
    driver.buffer.deleterow(3);
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(!table->cellAt(2, 0));
}

void DataViewAccessibleTest::formFieldsAreLabelledTexts()
{
    // The driver holds a reference to this buffer, so it is declared first and destroyed last.
    DataViewBuffer header(Definitions::d_producer_info());
    header.insertrow(0);
    header.setitem(1, "first_name", QStringLiteral("Jane"));
    header.setitem(1, "address", QStringLiteral("12 Prairie Road"));
    DataViewDriver driver(header, DataViewDriver::Presentation::Form);
    QVERIFY(driver.ready);
    auto *view = static_cast<DataViewForm *>(driver.widget)->formView();
    QAccessibleInterface *form = of(view);
    QCOMPARE(form->role(), QAccessible::Form);
    // The same view class answers as a table for the producer list but must offer no table
    // interface for a form.
    QVERIFY(!form->tableInterface());
    QHash<QString, QAccessibleInterface *> fields;
    for (int index = 0; index < form->childCount(); ++index)
        fields.insert(form->child(index)->text(QAccessible::Name), form->child(index));
    // A missing caption stops the test here and is named in the failure, so the lookups below
    // cannot yield a null interface.
    for (const char *caption : {"First Name", "Last Name", "SSN or Tax ID", "Farming State", "Address", "Agency"})
        QVERIFY2(fields.contains(QLatin1String(caption)), caption);
    QAccessibleInterface *address = fields.value(QStringLiteral("Address"));
    QCOMPARE(address->role(), QAccessible::EditableText);
    QVERIFY(address->state().editable);
    QCOMPARE(address->textInterface()->text(0, -1), QStringLiteral("12 Prairie Road"));
    QCOMPARE(address->parent(), form);

    // The field the cursor is in is the focused one; typed into, its editor
    // stands for it, named by the same caption.
    view->setFocus();
    header.setcolumn("first_name");
    QCOMPARE(form->focusChild(), fields.value(QStringLiteral("First Name")));
    QTest::keyClick(view, Qt::Key_A);
    QVERIFY(view->activeEditor());
    // The editor has an interface of its own, so the comparison is by object and not with the
    // entry stored in the hash.
    QCOMPARE(form->focusChild()->object(), view->activeEditor());
    QCOMPARE(form->focusChild()->text(QAccessible::Name), QStringLiteral("First Name"));
}

void DataViewAccessibleTest::gridCellFocusedOnlyWithTheKeyboard()
{
    DataViewBuffer rows(Definitions::d_farm_info());
    for (const int year : {1998, 1999}) {
        const long row = rows.insertrow(0);
        rows.setitem(row, "year", CellValue(std::int32_t(year)));
    }
    DataViewDriver driver(rows, DataViewDriver::Presentation::Grid);
    QVERIFY(driver.ready);
    DataViewTableView *view = static_cast<DataViewGrid *>(driver.widget)->tableView();
    QAccessibleTableInterface *table = of(view)->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnDescription(0), QStringLiteral("Year"));
    QCOMPARE(table->columnCount(), 7); // the hidden key columns are not read
    QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("1999"));

    rows.setrow(1);
    // Row 1 stays current in the buffer while the focus is in the other entry field; being current
    // alone must not make a cell read as focused.
    driver.other->setFocus();
    QVERIFY(!table->cellAt(0, 0)->state().focused);
    QVERIFY(!of(view)->focusChild());
    view->setFocus();
    QVERIFY(table->cellAt(0, 0)->state().focused);
    QCOMPARE(of(view)->focusChild(), table->cellAt(0, 0));
}

// The macro supplies main with a QApplication. The moc output is included after it because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(DataViewAccessibleTest)
#include "tst_DataViewAccessible.moc"
